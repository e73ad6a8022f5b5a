/*
 * Writes the date, duration and speaker count of a transcript as text for its header. `of` leaves
 * a text unset when its value is missing, and hands the date and duration to two formatters, which
 * use ICU so that the locale decides order and wording. Both formatters have a plain fallback for
 * an ICU failure, so neither reports an error to its caller.
 */
#include "window/transcriptheadermetadata.h"

#include "core/icutext.h"
#include "core/localizedtext.h"
#include "window/transcriptheadercontent.h"

#include <unicode/dtptngen.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <memory>
#include <vector>

namespace quendel {

QString transcriptHeaderDateText(const QDateTime &moment, const QLocale &locale, const QTimeZone &zone)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = icutext::icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
    // A failed creation leaves no generator to ask for a pattern, so this is tested before the
    // next step.
    if (U_FAILURE(status))
        return locale.toString(moment.toTimeZone(zone), QLocale::ShortFormat);
    // "j" is the locale's preferred hour, with its day period where it uses one.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"MMMdjmm"), status);
    icu::SimpleDateFormat format(pattern, where, status);
    // ICU calls pass a failed status along, so this one test covers both the pattern and the
    // formatter.
    if (U_FAILURE(status))
        return locale.toString(moment.toTimeZone(zone), QLocale::ShortFormat);
    // The formatter takes ownership of the new zone, so nothing is deleted here.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icutext::toIcu(QString::fromUtf8(zone.id()))));
    icu::UnicodeString text;
    format.format(UDate(moment.toMSecsSinceEpoch()), text);
    return icutext::fromIcu(text);
}

QString transcriptHeaderDurationText(qint64 seconds, const QLocale &locale)
{
    // 4980 seconds split into 1, 23 and 0, which reads as 1 hour and 23 minutes.
    const qint64 parts[] = {seconds / 3600, (seconds % 3600) / 60, seconds % 60};
    using UnitMaker = icu::MeasureUnit *(*)(UErrorCode &);
    const UnitMaker units[] = {&icu::MeasureUnit::createHour, &icu::MeasureUnit::createMinute,
                               &icu::MeasureUnit::createSecond};
    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    for (size_t index = 0; index < 3; ++index) {
        // 3600 seconds show the hour alone, while 0 keeps its seconds so that the list is not
        // empty.
        const bool lastAndNothingYet = index == 2 && measures.empty();
        if (parts[index] == 0 && !lastAndNothingYet)
            continue;
        // The measure takes ownership of the unit made here.
        measures.emplace_back(icu::Formattable(int64_t(parts[index])), units[index](status), status);
    }
    icu::MeasureFormat format(icutext::icuLocale(locale), UMEASFMT_WIDTH_SHORT, status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), int32_t(measures.size()), text, position, status);
    if (U_FAILURE(status))
        return QString::number(seconds);
    return icutext::fromIcu(text);
}

TranscriptHeaderMetadata TranscriptHeaderMetadata::of(const TranscriptDetail &detail,
                                                      const QList<TranscriptUtterance> &originalUtterances,
                                                      const QLocale &locale, const QTimeZone &zone)
{
    TranscriptHeaderMetadata metadata;
    // The creation time is in seconds; multiplying before the cast turns 1.5 into 1500 ms rather
    // than 1000.
    if (detail.createdAt)
        metadata.date = transcriptHeaderDateText(
            QDateTime::fromMSecsSinceEpoch(qint64(*detail.createdAt * 1000), Qt::UTC), locale, zone);
    if (detail.duration && *detail.duration >= 0)
        metadata.duration = transcriptHeaderDurationText(*detail.duration, locale);
    if (const int speakers = distinctSpeakerCount(originalUtterances); speakers >= 1)
        metadata.speakers = fillPlaceholders(
            localizedText(QStringLiteral("workspace.transcript.speaker_count"), QStringLiteral("%d speakers")),
            {locale.toString(speakers)});
    return metadata;
}

} // namespace quendel
