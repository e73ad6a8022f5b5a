#include "calendar/capture/calendardateformats.h"

#include "core/icutext.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <memory>

namespace quendel::CalendarDateFormats {

namespace {

/// The pattern of `skeleton` in `localeName`; patterns are kept per locale and skeleton because
/// building a pattern generator costs far more than formatting (an agenda formats hundreds).
icu::UnicodeString bestPattern(const QString &localeName, const QString &skeleton)
{
    thread_local QHash<QString, QString> patterns;
    const QString key = localeName + QLatin1Char('|') + skeleton;
    if (const auto found = patterns.constFind(key); found != patterns.constEnd())
        return icutext::toIcu(*found);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(localeName.toUtf8().constData()), status));
    if (U_FAILURE(status))
        return icutext::toIcu(skeleton);
    const icu::UnicodeString pattern = generator->getBestPattern(icutext::toIcu(skeleton), status);
    if (U_FAILURE(status))
        return icutext::toIcu(skeleton);
    patterns.insert(key, icutext::fromIcu(pattern));
    return pattern;
}

} // namespace

QString formatted(const QDateTime &moment, const QString &skeleton)
{
    const QString localeName = QLocale().name();
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // Formats are kept per locale, skeleton and zone too: an agenda titles a day per card.
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formats;
    const QString key = localeName + QLatin1Char('|') + skeleton + QLatin1Char('|') + zone;
    std::shared_ptr<icu::SimpleDateFormat> format = formats.value(key);
    if (!format) {
        UErrorCode status = U_ZERO_ERROR;
        format = std::make_shared<icu::SimpleDateFormat>(bestPattern(localeName, skeleton),
                                                         icu::Locale(localeName.toUtf8().constData()), status);
        if (U_FAILURE(status))
            return QLocale().toString(moment.toLocalTime(), QLocale::ShortFormat);
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icutext::toIcu(zone)));
        formats.insert(key, format);
    }
    icu::UnicodeString text;
    format->format(UDate(moment.toMSecsSinceEpoch()), text);
    return icutext::fromIcu(text);
}

QString shortTime(const QDateTime &moment)
{
    // "j" is the locale's preferred hour, with its day period where it uses one.
    return formatted(moment, QStringLiteral("jmm"));
}

QString abbreviatedDate(const QDateTime &moment)
{
    return formatted(moment, QStringLiteral("yMMMd"));
}

QString abbreviatedDateTime(const QDateTime &moment)
{
    return formatted(moment, QStringLiteral("yMMMdjmm"));
}

} // namespace quendel::CalendarDateFormats
