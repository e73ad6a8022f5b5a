#pragma once

#include "api/endpoints/calendarrecords.h"
#include "core/cancellationtoken.h"

#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QDialog;

namespace quendel {

class APIClient;
class CalendarAgendaPanel;
class CalendarEventDetail;
class Clock;

/// The calendar screen of the main window: the agenda of the connected calendars, one period
/// ("upcoming" or "past") at a time, loaded page by page. It owns the agenda's state and loads;
/// `CalendarAgendaPanel` draws it. From here the user opens the calendar connections and a
/// meeting's details in sheets, and records a meeting through `onRecord`.
///
/// Several loads may run at once; only the newest (by its identity) changes the state when it
/// ends, and an answer for another period than the one shown is dropped.
class CalendarView : public QWidget {
    Q_OBJECT
public:
    using OnRecord = std::function<void(const CalendarEvent &event)>;
    /// Opens the calendar connections in a dialog over `parent` and returns it; its `finished`
    /// signal tells that it closed. Null when it could not be opened.
    using ConnectionSheetOpener = std::function<QDialog *(QWidget *parent)>;

    static inline const QString upcomingPeriod = QStringLiteral("upcoming");
    static inline const QString pastPeriod = QStringLiteral("past");

    /// Loads nothing until first shown. `client` and `clock` must outlive the view;
    /// `webAppOrigin` is where the detail's recording links lead.
    CalendarView(APIClient &client, OnRecord onRecord, ConnectionSheetOpener openConnectionSheet,
                 const QUrl &webAppOrigin, Clock &clock, QWidget *parent = nullptr);

    ~CalendarView() override;

    const QList<CalendarEvent> &events() const { return m_events; }
    QString period() const { return m_period; }
    std::optional<qint64> nextOffset() const { return m_nextOffset; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    std::optional<CalendarEvent> selectedEvent() const { return m_selectedEvent; }
    bool showsSettings() const { return m_showSettings; }

    /// Shows `period`: empties the list and loads its first page (nothing when it is shown already).
    void setPeriod(const QString &period);
    /// Loads the first page again; the list stays until the answer replaces it.
    void refresh();
    /// Appends the next page; ignored while any load runs.
    void loadMore();
    void openSettings();
    /// Whether a recording may start now: the rows' "Record" buttons follow it.
    void setCanStartRecording(bool canStart);
    void openEvent(const CalendarEvent &event);

    CalendarAgendaPanel *panel() const { return m_panel; }
    /// The open detail sheet; null while none shows.
    CalendarEventDetail *detailSheet() const;
    /// The open connection sheet; null while none shows.
    QDialog *connectionSheet() const;

Q_SIGNALS:
    /// A load ended, applied or not.
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static QCoro::Task<void> loadEvents(QPointer<CalendarView> self, bool append,
                                        std::optional<CancellationToken> periodTask);
    void reloadForPeriod();
    void recordFromDetail(const CalendarEvent &event);
    void publish();
    void releaseWindowTitle();

    QPointer<APIClient> m_client;
    OnRecord m_onRecord;
    ConnectionSheetOpener m_openConnectionSheet;
    QUrl m_webAppOrigin;
    Clock &m_clock;

    QList<CalendarEvent> m_events;
    QString m_period = upcomingPeriod;
    std::optional<qint64> m_nextOffset;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<CalendarEvent> m_selectedEvent;
    bool m_showSettings = false;
    QUuid m_loadID = QUuid::createUuid();

    bool m_shown = false;
    ScopedCancellation m_periodTask;
    CalendarAgendaPanel *m_panel = nullptr;
    QPointer<CalendarEventDetail> m_detail;
    QPointer<QDialog> m_settingsSheet;
    bool m_canStartRecording = true;
    QPointer<QWidget> m_titledWindow;
    QString m_windowTitleBefore;
};

} // namespace quendel
