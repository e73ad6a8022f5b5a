#pragma once

#include "calendar/calendarconnectionview.h"

#include <QDialog>

namespace quendel {

class APIClient;

/// The calendar connection view as a sheet: a 560 × 640 dialog holding the standalone panel. While
/// a change runs it cannot be closed by Escape or the window manager; its own close button and
/// "Done" close it.
class CalendarConnectionSheet : public QDialog {
    Q_OBJECT
public:
    CalendarConnectionSheet(APIClient &apiClient, CalendarConnectionView::Environment environment,
                            QWidget *parent = nullptr);

    static constexpr QSize size{560, 640};

    CalendarConnectionView *view() const { return m_view; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    CalendarConnectionView *m_view;
};

/// Shows the calendar connection view in a window-modal dialog over `parent` (opened with open());
/// the dialog deletes itself once closed. Its `finished` signal tells the caller it closed.
QDialog *openCalendarConnectionSheet(APIClient &apiClient, QWidget *parent);

/// The same with the view's environment given (tests).
QDialog *openCalendarConnectionSheet(APIClient &apiClient, CalendarConnectionView::Environment environment,
                                     QWidget *parent);

} // namespace quendel
