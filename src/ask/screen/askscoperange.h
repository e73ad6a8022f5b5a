#pragma once

#include "ask/engine/askscope.h"

#include <QDate>
#include <utility>

namespace quendel {

/// The days a scope picker starts with: the scope's own range (its first day and its last day,
/// the one before `dateTo`), or the last seven days up to `now`, in the local time zone.
std::pair<QDate, QDate> initialScopeDays(const ask::AskScope &scope, const QDateTime &now);

/// The whole local days from `from` through `to` (the later of the two), as the seconds of the
/// first day's start and of the start of the day after the last; a day with a clock change keeps
/// its true length.
std::pair<qint64, qint64> scopeDayRange(QDate from, QDate to);

} // namespace quendel
