/*
 * Keeps at most one calendar screen in its layout, building it on demand from the stored
 * dependencies and callbacks and dropping it on dismissal, while the recording permission stays in
 * the slot from one screen to the next.
 */
#include "window/calendarscreenslot.h"

#include <QVBoxLayout>

namespace quendel {

CalendarScreenSlot::CalendarScreenSlot(APIClient &client, Clock &clock, const QUrl &webAppOrigin,
                                       CalendarView::OnRecord onRecord,
                                       CalendarView::ConnectionSheetOpener openConnectionSheet, QWidget *parent)
    : QWidget(parent)
    , m_client(client)
    , m_clock(clock)
    , m_webAppOrigin(webAppOrigin)
    , m_onRecord(std::move(onRecord))
    , m_openConnectionSheet(std::move(openConnectionSheet))
{
    setObjectName(QStringLiteral("CalendarSlot"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void CalendarScreenSlot::present()
{
    if (m_screen)
        return;
    m_screen = new CalendarView(m_client, m_onRecord, m_openConnectionSheet, m_webAppOrigin, m_clock, this);
    // The permission may have changed while no screen existed, so a new one starts with the
    // remembered value.
    m_screen->setCanStartRecording(m_canStartRecording);
    layout()->addWidget(m_screen);
}

void CalendarScreenSlot::setCanStartRecording(bool canStart)
{
    m_canStartRecording = canStart;
    if (m_screen)
        m_screen->setCanStartRecording(canStart);
}

void CalendarScreenSlot::dismiss()
{
    if (!m_screen)
        return;
    // Hidden now; deleted later, since the agenda's own action may be what leaves the calendar.
    m_screen->hide();
    m_screen->deleteLater();
    // Cleared now, not when the deletion happens, so present() can build a new screen in between.
    m_screen = nullptr;
}

} // namespace quendel
