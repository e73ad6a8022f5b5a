#include "core/localizedtext.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace quendel {

QString localizedText(const QString &key, const QString &englishDefault)
{
    const QByteArray keyBytes = key.toUtf8();
    const QString translated = QCoreApplication::translate("Quendel", keyBytes.constData());
    if (translated.isEmpty() || translated == key)
        return englishDefault;
    return translated;
}

QString localizedEnglishText(const char *english)
{
    const QString text = QString::fromUtf8(english);
    return localizedText(text, text);
}

QString localizedText(const QString &key, const QString &englishDefault, const QStringList &arguments)
{
    return fillPlaceholders(localizedText(key, englishDefault), arguments);
}

QString fillPlaceholders(const QString &format, const QStringList &arguments)
{
    static const QRegularExpression placeholder(QStringLiteral("%(?:(\\d+)\\$)?(?:lld|ld|d|@|s|f|%)|%(\\d+)"));
    QString result;
    qsizetype last = 0;
    qsizetype next = 0;
    auto it = placeholder.globalMatch(format);
    while (it.hasNext()) {
        const auto match = it.next();
        result += QStringView(format).mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
        if (match.captured() == QLatin1String("%%")) {
            result += QLatin1Char('%');
            continue;
        }
        qsizetype index = next++;
        if (!match.captured(1).isEmpty())
            index = match.captured(1).toLongLong() - 1;
        else if (!match.captured(2).isEmpty())
            index = match.captured(2).toLongLong() - 1;
        result += (index >= 0 && index < arguments.size()) ? arguments.at(index) : match.captured();
    }
    result += QStringView(format).mid(last);
    return result;
}

} // namespace quendel
