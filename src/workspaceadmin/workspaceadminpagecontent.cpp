/*
 * Helpers that page builders share to turn the page model's JSON lists into rows and sections.
 * shownEntries() picks the slice of a list to build, and pageListSection() marks the section with
 * the matching "Show More" state and the note about a cut list. Both take the row count from the
 * same input, so slice and marker agree.
 */
#include "workspaceadmin/workspaceadminpagecontent.h"

#include "core/localizedtext.h"
#include "workspaceadmin/workspaceadminpagemodel.h"

#include <QLocale>
#include <algorithm>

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
        // The loop itself adds one, so a surrogate pair advances by two in all and its second half
        // is not read as a letter of its own.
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

WorkspaceAdminJSON::Elements shownEntries(const WorkspaceAdminPageInput &input, const QString &key)
{
    const WorkspaceAdminJSON list = input.value(key);
    const WorkspaceAdminJSON::Elements &entries = list.elements();
    // A negative count is raised to 0 first, as it would become a huge number once unsigned. With
    // 120 entries, 100 shown and 50 skipped, the result is entries 50 to 99.
    const auto shown = std::min(entries.size(), std::size_t(std::max(0, input.rowsShown(key))));
    // Capped at the shown count, so the start never passes the end; skipping all shown rows gives
    // an empty list.
    const auto skipped = std::min(shown, std::size_t(std::max(0, input.skippedRows.value(key))));
    return WorkspaceAdminJSON::Elements(entries.begin() + std::ptrdiff_t(skipped), entries.begin() + std::ptrdiff_t(shown));
}

void pageListSection(WorkspaceAdminPageSection &section, const WorkspaceAdminPageInput &input, const QString &key,
                     const QString &truncatedNote)
{
    section.list = key;
    // Skipped rows play no part here: 120 entries with 100 shown still have more, with 150 shown
    // they do not.
    section.moreRows = input.value(key).elements().size() > std::size_t(std::max(0, input.rowsShown(key)));
    if (input.truncatedLists.contains(key))
        section.notes.append(localizedText(truncatedNote, truncatedNote,
                                           {QLocale().toString(qulonglong(WorkspaceAdminPageModel::listedEntryLimit))}));
}

} // namespace quendel
