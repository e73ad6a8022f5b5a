#include "settings/applanguage.h"

#include "core/icutext.h"

#include <QProcess>
#include <QStandardPaths>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quendel {

namespace {

// Each word starts with a capital in the locale's rules; the other letters stay as named.
QString capitalisedWords(const QString &text, const QLocale &locale)
{
    QString result;
    bool atWordStart = true;
    for (int index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        if (atWordStart && character.isLetter())
            result += locale.toUpper(QString(character));
        else
            result += character;
        atWordStart = !character.isLetterOrNumber() && character != QLatin1Char('\'');
    }
    return result;
}

} // namespace

QString appLanguageDisplayName(const QString &translationLanguage, const QLocale &locale)
{
    // The C (POSIX) locale names no language; the texts it gets are the application's English ones.
    const bool plain = locale.language() == QLocale::C;
    const QString localeName = plain ? QStringLiteral("en") : locale.name();
    const QString code = translationLanguage.isEmpty() ? localeName : translationLanguage;
    const icu::Locale named(code.toUtf8().constData());
    const icu::Locale current(localeName.toUtf8().constData());
    icu::UnicodeString display;
    named.getDisplayName(current, display);
    QString name = icutext::fromIcu(display);
    if (display.isBogus() || name.isEmpty())
        name = code;
    return capitalisedWords(name, locale);
}

std::optional<DesktopLanguageSettings> DesktopLanguageSettings::find()
{
    QList<DesktopLanguageSettings> launchers{
        {QStringLiteral("gnome-control-center"), {QStringLiteral("region")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_regionandlang")}},
    };
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        std::swap(launchers[0], launchers[1]);
    for (DesktopLanguageSettings launcher : launchers) {
        const QString path = QStandardPaths::findExecutable(launcher.program);
        if (!path.isEmpty()) {
            launcher.program = path;
            return launcher;
        }
    }
    return std::nullopt;
}

bool DesktopLanguageSettings::open() const
{
    return QProcess::startDetached(program, arguments);
}

} // namespace quendel
