/*
 * Wraps a CalendarConnectionView in a fixed-size dialog and opens it over a parent window. The
 * view's closeRequested goes straight to done(), while Escape arrives at reject() and the window
 * manager's close at closeEvent(); those two first ask the view whether it is busy. The shorter
 * open function fills in the standard environment and hands over to the longer one.
 */
#include "calendar/calendarconnectionsheet.h"

#include "core/localizedtext.h"
#include "ui/design/sheetframe.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace quendel {

CalendarConnectionSheet::CalendarConnectionSheet(APIClient &apiClient, CalendarConnectionView::Environment environment,
                                                 QWidget *parent)
    : QDialog(parent)
    , m_view(new CalendarConnectionView(apiClient, false, std::move(environment), this))
{
    setWindowTitle(localizedEnglishText("Calendar connections"));
    setFixedSize(size);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The panel's own close commands are disabled while busy; should one still arrive, it closes.
    connect(m_view, &CalendarConnectionView::closeRequested, this, [this] { done(QDialog::Accepted); });
}

void CalendarConnectionSheet::reject()
{
    if (m_view->isBusy())
        return;
    QDialog::reject();
}

void CalendarConnectionSheet::closeEvent(QCloseEvent *event)
{
    if (m_view->isBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QDialog *openCalendarConnectionSheet(APIClient &apiClient, QWidget *parent)
{
    return openCalendarConnectionSheet(apiClient, CalendarConnectionView::Environment::standard(), parent);
}

QDialog *openCalendarConnectionSheet(APIClient &apiClient, CalendarConnectionView::Environment environment,
                                     QWidget *parent)
{
    auto *sheet = new CalendarConnectionSheet(apiClient, std::move(environment), parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    SheetFrame::attach(*sheet);
    sheet->setWindowModality(Qt::WindowModal);
    // open() returns at once instead of running its own event loop, so the caller gets the sheet
    // while it is showing and can still connect to finished. The pointer dangles once the sheet
    // has closed and deleted itself.
    sheet->open();
    return sheet;
}

} // namespace quendel
