#pragma once

#include "api/models/transcriptdetail.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace quendel {

/// The texts of the transcript header's metadata line; each is none when it is not shown.
struct TranscriptHeaderMetadata {
    /// Abbreviated month, day, hour and minute ("Dec 6, 5:46 AM"); none without a creation time.
    std::optional<QString> date;
    /// Hours, minutes and seconds with short unit names ("1 hr, 23 min"); none without a duration
    /// or with a negative one. A duration of 0 shows.
    std::optional<QString> duration;
    /// "%d speakers"; none without a named speaker.
    std::optional<QString> speakers;

    bool operator==(const TranscriptHeaderMetadata &) const = default;

    /// The line for `detail`, whose speakers are counted in `originalUtterances`.
    static TranscriptHeaderMetadata of(const TranscriptDetail &detail, const QList<TranscriptUtterance> &originalUtterances,
                                       const QLocale &locale = QLocale(),
                                       const QTimeZone &zone = QTimeZone::systemTimeZone());
};

/// `moment` in `zone` with the abbreviated month, the day, the hour (with the day period where
/// `locale` uses one) and the minute, in the order and words of `locale`.
QString transcriptHeaderDateText(const QDateTime &moment, const QLocale &locale, const QTimeZone &zone);
/// `seconds` as hours, minutes and seconds with short unit names, zero units left out ("0 sec"
/// for 0), in the words of `locale`.
QString transcriptHeaderDurationText(qint64 seconds, const QLocale &locale);

} // namespace quendel
