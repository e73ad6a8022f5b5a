#pragma once

#include <QDateTime>
#include <QString>

namespace quendel {

/// The three date formats of calendar texts, from ICU in the current locale (`QLocale()`) and the
/// current time zone: each call reads both afresh.
namespace CalendarDateFormats {

/// Hours and minutes ("9:30 AM" in en-US).
QString shortTime(const QDateTime &moment);
/// Abbreviated month, day and year ("Mar 5, 2026" in en-US).
QString abbreviatedDate(const QDateTime &moment);
/// Both, in the locale's combined form.
QString abbreviatedDateTime(const QDateTime &moment);
/// `moment` formatted by the best pattern of the ICU `skeleton` ("yMMMd", "EEEMMMd" …).
QString formatted(const QDateTime &moment, const QString &skeleton);

} // namespace CalendarDateFormats

} // namespace quendel
