#pragma once

#include "api/endpoints/calendarrecords.h"

#include <QToolButton>
#include <functional>

class QMenu;

namespace quendel {

class CalendarToolbarModel;

/// The toolbar's calendar button: its menu lists the upcoming meetings the model holds, each
/// offering to record it while a recording can start, and opens the calendar in the window.
/// While the model has no connected account it offers to connect one there instead.
class CalendarToolbarButton : public QToolButton {
    Q_OBJECT
public:
    /// `model` must outlive the button. `canStartRecording` is asked each time the menu opens.
    CalendarToolbarButton(CalendarToolbarModel &model, std::function<bool()> canStartRecording,
                          std::function<void(const CalendarEvent &)> onRecord, std::function<void()> onOpenCalendar,
                          QWidget *parent = nullptr);

    /// The meetings and the calendar, rebuilt from the model each time it opens.
    QMenu *calendarMenu() const { return m_menu; }
    void rebuildMenu();

private:
    CalendarToolbarModel &m_model;
    std::function<bool()> m_canStartRecording;
    std::function<void(const CalendarEvent &)> m_onRecord;
    std::function<void()> m_onOpenCalendar;
    QMenu *m_menu = nullptr;
};

} // namespace quendel
