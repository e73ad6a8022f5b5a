#pragma once

#include "api/endpoints/calendarrecords.h"

#include <QAbstractListModel>
#include <QList>

namespace quendel {

/// The rows of the meeting picker: one per event, then a "Load more" row while a further page exists.
class CalendarEventListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        /// `dateAndTimeText` of the event's row; empty for "Load more".
        DetailRole = Qt::UserRole + 1,
        /// True for the "Load more" row.
        IsLoadMoreRole,
    };

    explicit CalendarEventListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<CalendarEvent> &events() const { return m_events; }
    /// Replaces the rows; `hasMore` shows the "Load more" row.
    void setEvents(QList<CalendarEvent> events, bool hasMore);
    /// The event of `row`, or none for the "Load more" row.
    const CalendarEvent *event(int row) const;

private:
    QList<CalendarEvent> m_events;
    bool m_hasMore = false;
};

} // namespace quendel
