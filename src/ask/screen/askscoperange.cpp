#include "ask/screen/askscoperange.h"

#include <QDateTime>
#include <algorithm>

namespace quendel {

std::pair<QDate, QDate> initialScopeDays(const ask::AskScope &scope, const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    const QDate from = scope.dateFrom ? QDateTime::fromSecsSinceEpoch(*scope.dateFrom).toLocalTime().date()
                                      : local.addDays(-7).date();
    const QDate to = scope.dateTo ? QDateTime::fromSecsSinceEpoch(*scope.dateTo - 1).toLocalTime().date() : local.date();
    return {from, to};
}

std::pair<qint64, qint64> scopeDayRange(QDate from, QDate to)
{
    const QDate last = std::max(from, to);
    return {from.startOfDay().toSecsSinceEpoch(), last.addDays(1).startOfDay().toSecsSinceEpoch()};
}

} // namespace quendel
