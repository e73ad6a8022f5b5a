#pragma once

#include "calendar/calendarview.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace quendel {

class APIClient;
class Clock;

/// The calendar screen's place in the window. Each time the calendar is chosen it makes a new
/// agenda, which starts at "upcoming" with an empty list; leaving the calendar discards it.
class CalendarScreenSlot : public QWidget {
    Q_OBJECT
public:
    /// `client` and `clock` must outlive the slot; the rest is handed to every agenda it makes.
    CalendarScreenSlot(APIClient &client, Clock &clock, const QUrl &webAppOrigin, CalendarView::OnRecord onRecord,
                       CalendarView::ConnectionSheetOpener openConnectionSheet, QWidget *parent = nullptr);

    /// Makes an agenda unless one is in place.
    void present();
    /// Discards the agenda in place, if any, with its sheets.
    void dismiss();
    /// Whether a recording may start now; every agenda follows it.
    void setCanStartRecording(bool canStart);
    /// The agenda in place; none while another screen shows.
    CalendarView *screen() const { return m_screen; }

private:
    APIClient &m_client;
    Clock &m_clock;
    QUrl m_webAppOrigin;
    CalendarView::OnRecord m_onRecord;
    CalendarView::ConnectionSheetOpener m_openConnectionSheet;
    QPointer<CalendarView> m_screen;
    bool m_canStartRecording = true;
};

} // namespace quendel
