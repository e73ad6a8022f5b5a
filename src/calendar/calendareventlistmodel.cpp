/*
 * Turns a list of meetings into view rows, with one more row at the end while a further page
 * exists. That last row has no event behind it, so data() recognises it by event() returning null.
 */
#include "calendar/calendareventlistmodel.h"

#include "calendar/capture/calendareventwording.h"
#include "core/localizedtext.h"

namespace quendel {

CalendarEventListModel::CalendarEventListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int CalendarEventListModel::rowCount(const QModelIndex &parent) const
{
    // Twenty events and a further page give 21 rows, of which row 20 has no event.
    return parent.isValid() ? 0 : int(m_events.size()) + (m_hasMore ? 1 : 0);
}

QVariant CalendarEventListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CalendarEvent *row = event(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (!row)
            return localizedEnglishText("Load more");
        return role == Qt::DisplayRole ? row->title : row->title + QStringLiteral(", ") + dateAndTimeText(*row);
    case DetailRole:
        return row ? dateAndTimeText(*row) : QString();
    case IsLoadMoreRole:
        return row == nullptr;
    default:
        return {};
    }
}

void CalendarEventListModel::setEvents(QList<CalendarEvent> events, bool hasMore)
{
    beginResetModel();
    // Pointers handed out earlier by event() point into the old list and must not be used after
    // this.
    m_events = std::move(events);
    m_hasMore = hasMore;
    endResetModel();
}

const CalendarEvent *CalendarEventListModel::event(int row) const
{
    return row >= 0 && row < m_events.size() ? &m_events[row] : nullptr;
}

} // namespace quendel
