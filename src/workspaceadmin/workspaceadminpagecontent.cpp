#include "workspaceadmin/workspaceadminpagecontent.h"

#include <QLocale>

namespace quendel {

QString capitalizedWords(const QString &text)
{
    const QLocale locale;
    QString result;
    bool wordStart = true;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        if (character.isSpace()) {
            result.append(character);
            wordStart = true;
            continue;
        }
        // Whole code points, so a letter outside the Basic Multilingual Plane keeps its pair.
        qsizetype length = character.isHighSurrogate() && index + 1 < text.size() ? 2 : 1;
        const QString letter = text.mid(index, length);
        result.append(wordStart ? locale.toUpper(letter) : locale.toLower(letter));
        index += length - 1;
        wordStart = false;
    }
    return result;
}

WorkspaceAdminPageRow labelledRow(const QString &label, const QString &value)
{
    WorkspaceAdminPageRow row;
    row.title = label;
    row.value = value;
    row.labelled = true;
    return row;
}

} // namespace quendel
