/*
 * Loads calendar events page by page and hands the agenda panel one complete state through
 * publish. The panel answers with signals, and those that need events end in loadEvents, which
 * publishes when it starts and again when it ends. Loads may overlap: each puts its own id in
 * m_loadID, and a load that finds another id there on its return leaves the list, the error and
 * the loading flag alone. Detail and connection sheets are tracked by weak pointers, which each
 * sheet's finished handler compares before clearing anything.
 */
#include "calendar/calendarview.h"

#include "api/apiclient.h"
#include "api/endpoints/calendarendpoints.h"
#include "calendar/calendaragendapanel.h"
#include "calendar/calendareventdetail.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "ui/design/sheetframe.h"

#include <QDialog>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <utility>

namespace quendel {

CalendarView::CalendarView(APIClient &client, OnRecord onRecord, ConnectionSheetOpener openConnectionSheet,
                           const QUrl &webAppOrigin, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_client(&client)
    , m_onRecord(std::move(onRecord))
    , m_openConnectionSheet(std::move(openConnectionSheet))
    , m_webAppOrigin(webAppOrigin)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("CalendarView"));
    // showEvent copies this title to the window around the view, and releaseWindowTitle compares
    // against it.
    setWindowTitle(localizedEnglishText("Calendar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new CalendarAgendaPanel(clock, this);
    layout->addWidget(m_panel);
    connect(m_panel, &CalendarAgendaPanel::settingsRequested, this, &CalendarView::openSettings);
    connect(m_panel, &CalendarAgendaPanel::refreshRequested, this, &CalendarView::refresh);
    connect(m_panel, &CalendarAgendaPanel::loadMoreRequested, this, &CalendarView::loadMore);
    connect(m_panel, &CalendarAgendaPanel::periodChosen, this, &CalendarView::setPeriod);
    connect(m_panel, &CalendarAgendaPanel::openRequested, this, &CalendarView::openEvent);
    connect(m_panel, &CalendarAgendaPanel::recordRequested, this, [this](const CalendarEvent &event) {
        // Calling an empty std::function throws, so a view built without a callback ignores the
        // request.
        if (m_onRecord)
            m_onRecord(event);
    });
    // Coming back to the application shows what changed meanwhile; the state it starts in does not count.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // m_shown stays set after the first show, so an activation before it loads nothing.
        if (state == Qt::ApplicationActive && m_shown)
            loadEvents(QPointer<CalendarView>(this), false, std::nullopt);
    });
    publish();
}

// Defined here because turning a QPointer into a plain pointer needs the complete type, which the
// header only declares forward.
CalendarEventDetail *CalendarView::detailSheet() const
{
    return m_detail;
}

QDialog *CalendarView::connectionSheet() const
{
    return m_settingsSheet;
}

CalendarView::~CalendarView()
{
    // The base destructor no longer reaches this class's hideEvent, so the title is given back
    // here.
    releaseWindowTitle();
}

void CalendarView::setCanStartRecording(bool canStart)
{
    if (canStart == m_canStartRecording)
        return;
    m_canStartRecording = canStart;
    publish();
    // publish reaches only the panel; an open sheet has to be told separately.
    if (m_detail)
        m_detail->setCanStartRecording(canStart);
}

void CalendarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is titled after the screen it shows, and takes its own title back when the screen goes.
    if (QWidget *top = window(); top != this && !m_titledWindow) {
        // Reached only inside another window and while no title is held. A second show without a
        // hide between them would otherwise save this view's own title as the one to restore.
        m_titledWindow = top;
        m_windowTitleBefore = top->windowTitle();
        top->setWindowTitle(windowTitle());
    }
    // Later shows keep the list already loaded.
    if (m_shown)
        return;
    m_shown = true;
    reloadForPeriod();
}

void CalendarView::hideEvent(QHideEvent *event)
{
    releaseWindowTitle();
    QWidget::hideEvent(event);
}

void CalendarView::releaseWindowTitle()
{
    // The exchange empties m_titledWindow first, so the destructor's call after a hide does
    // nothing. A title that someone else has set since then is left as it is.
    if (QPointer<QWidget> top = std::exchange(m_titledWindow, nullptr); top && top->windowTitle() == windowTitle())
        top->setWindowTitle(m_windowTitleBefore);
}

void CalendarView::setPeriod(const QString &period)
{
    if (period == m_period)
        return;
    m_period = period;
    reloadForPeriod();
}

void CalendarView::reloadForPeriod()
{
    // Emptied and published before loading, so the old period's meetings don't stand under the new
    // one while the answer is awaited.
    m_events.clear();
    m_nextOffset.reset();
    publish();
    loadEvents(QPointer<CalendarView>(this), false, m_periodTask.renew());
}

void CalendarView::refresh()
{
    loadEvents(QPointer<CalendarView>(this), false, std::nullopt);
}

void CalendarView::loadMore()
{
    loadEvents(QPointer<CalendarView>(this), true, std::nullopt);
}

QCoro::Task<void> CalendarView::loadEvents(QPointer<CalendarView> self, bool append,
                                           std::optional<CancellationToken> periodTask)
{
    // A further page is never asked for while any load runs; a first page always is.
    if (!self || !self->m_client || (append && self->m_loading))
        co_return;
    // With load A waiting and load B started, A returns to find B's id: it stores nothing and
    // m_loading stays true until B ends.
    const QUuid loadID = QUuid::createUuid();
    self->m_loadID = loadID;
    self->m_loading = true;
    self->m_error.reset();
    self->publish();
    // Period and offset are copied now because setPeriod or another load can change the members
    // while this coroutine is suspended.
    const QString period = self->m_period;
    const qint64 offset = append ? self->m_nextOffset.value_or(0) : 0;

    std::optional<CalendarEventsResponse> page;
    QString failure;
    bool cancelled = false;
    try {
        auto fetching = fetchCalendarEvents(*self->m_client, period, offset, std::nullopt, std::nullopt, periodTask);
        page = co_await std::move(fetching);
    } catch (const std::exception &error) {
        // Noted apart from the text, so a cancelled load does not show up as an error.
        cancelled = isCancellation(error);
        failure = errorText(error);
    }
    // The view may have been destroyed during the await; from here on only a live one is touched.
    if (!self)
        co_return;
    // The token can be cancelled although the page still arrived; such a page is dropped too.
    cancelled = cancelled || (periodTask && periodTask->isCancelled());
    const bool newest = self->m_loadID == loadID;
    if (page) {
        if (!cancelled && self->m_period == period && newest) {
            if (append)
                self->m_events.append(page->events);
            else
                self->m_events = page->events;
            // An empty next offset marks the last page: publish then reports hasMore as false.
            self->m_nextOffset = page->nextOffset;
        }
    } else if (!cancelled && newest) {
        // The events stay, so a failed refresh shows its error alongside the list loaded before.
        self->m_error = failure;
    }
    // Also done for a cancelled load if it is still the newest, since no other load would clear
    // the flag.
    if (newest)
        self->m_loading = false;
    self->publish();
    Q_EMIT self->loadFinished();
}

void CalendarView::publish()
{
    CalendarAgendaPanel::State state;
    state.events = m_events;
    state.period = m_period;
    state.isLoading = m_loading;
    state.error = m_error;
    state.hasMore = m_nextOffset.has_value();
    state.canStartRecording = m_canStartRecording;
    m_panel->setState(state);
}

void CalendarView::openSettings()
{
    // One connection sheet at a time; a further request while it is open is ignored.
    if (m_settingsSheet || !m_openConnectionSheet)
        return;
    QDialog *sheet = m_openConnectionSheet(this);
    if (!sheet)
        return;
    m_showSettings = true;
    m_settingsSheet = sheet;
    // Whatever happened in the sheet, the agenda loads its first page again.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_settingsSheet != sheet)
            return;
        m_settingsSheet = nullptr;
        m_showSettings = false;
        loadEvents(QPointer<CalendarView>(this), false, std::nullopt);
    });
}

void CalendarView::openEvent(const CalendarEvent &event)
{
    if (m_detail) {
        if (m_detail->event().id == event.id)
            return;
        CalendarEventDetail *previous = m_detail;
        // Cleared before reject, which emits finished at once: the old sheet's handler then sees
        // that it is no longer tracked and returns.
        m_detail = nullptr;
        previous->reject();
    }
    m_selectedEvent = event;
    auto *detail = new CalendarEventDetail(
        *m_client, event, [this](const CalendarEvent &chosen) { recordFromDetail(chosen); }, m_webAppOrigin, m_clock,
        this);
    detail->setCanStartRecording(m_canStartRecording);
    // The sheet deletes itself once closed, which is why m_detail is a QPointer.
    detail->setAttribute(Qt::WA_DeleteOnClose);
    SheetFrame::attach(*detail);
    m_detail = detail;
    // Covers the user closing the sheet; when openEvent or recordFromDetail closes it, m_detail
    // has already moved on.
    connect(detail, &QDialog::finished, this, [this, detail] {
        if (m_detail != detail)
            return;
        m_detail = nullptr;
        m_selectedEvent.reset();
    });
    // open returns at once, so the result arrives through finished.
    detail->open();
}

void CalendarView::recordFromDetail(const CalendarEvent &event)
{
    // The sheet closes first; then the recording starts.
    m_selectedEvent.reset();
    if (CalendarEventDetail *detail = m_detail) {
        // Untracked before reject for the same reason as in openEvent.
        m_detail = nullptr;
        detail->reject();
    }
    if (m_onRecord)
        m_onRecord(event);
}

} // namespace quendel
