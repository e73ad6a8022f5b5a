#pragma once

#include "api/models/transcriptsummary.h"

#include <QDateTime>
#include <QTimeZone>
#include <optional>

namespace quendel {

/// The texts of a transcript row: its date line, its ownership line and its tooltip. Dates are
/// judged in `zone` (the user's time zone) and written in the current locale.
namespace transcriptrowtext {

/// The mark put before a starred title ("★ ").
QString starMark();

/// "Today" or "Yesterday" when `date` falls on that day as seen at `now`, else the abbreviated
/// date ("Dec 14, 2026" in English) without a time.
QString dateLabel(const QDateTime &date, const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone());
/// The same, with today's date in `zone` already known.
QString dateLabel(const QDateTime &date, const QDate &today, const QTimeZone &zone);

/// Who owns or shared the transcript ("Shared personal · Created by Ana", "Organization",
/// "Created by 3f2a9c7e" …); nothing without access facts or when there is nothing to say.
std::optional<QString> ownershipText(const std::optional<TranscriptAccessMetadata> &access);
/// Whether `ownershipText` has a line for `access`, without writing it (rows are measured by the
/// thousand).
bool hasOwnershipLine(const std::optional<TranscriptAccessMetadata> &access);

/// The display title and, when the creation time is known, a second line with the abbreviated
/// date and the short time.
QString toolTip(const TranscriptSummary &transcript, const QTimeZone &zone = QTimeZone::systemTimeZone());

/// The creation time as a date, when the transcript has one.
std::optional<QDateTime> createdDate(const TranscriptSummary &transcript);

/// The locale's long date pattern with abbreviated month names and no weekday.
QString abbreviatedDateFormat(const QLocale &locale);

} // namespace transcriptrowtext

} // namespace quendel
