#pragma once

#include "api/endpoints/calendarrecords.h"
#include "calendar/calendartoolbarmodel.h"

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QPainterPath;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quendel {

class ActivityIndicator;
class Clock;
class WorkspaceActionButton;
class WorkspaceSeparator;

/// The popup the toolbar's calendar button opens: one meeting in a detail section ("Happening
/// now", "Up next" or "Event details") with its record and join actions, the other meetings as rows
/// to pick, or, without meetings, a header explaining the calendar's state with the action that
/// fits it; below, "Open Calendar" and the connections. 360 pixels wide, as tall as its content up
/// to 460 pixels of scrolling area. It holds no calendar data: the button sets its inputs, and
/// everything it does goes back to the button as signals. Its widgets are updated in place. It opens
/// below its button, or above where only that side has room, with an arrow towards the button, and
/// shortens its scrolling area to the screen's room on that side.
class CalendarToolbarPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 360;
    static constexpr int maximumScrollHeight = 460;
    /// How far the arrow reaches out of the popover towards its button.
    static constexpr int arrowHeight = 8;

    /// What the popover shows; the button sets all of it at each minute tick and model change.
    struct Inputs {
        CalendarToolbarModel::State state = CalendarToolbarModel::State::Loading;
        /// At most four upcoming meetings, in toolbar order.
        QList<CalendarEvent> events;
        /// The moment the texts refer to: the button's minute tick.
        QDateTime now;
        bool isRefreshing = false;
        bool canStartRecording = false;
    };

    /// `clock` decides, at each rebuild, whether a meeting can still be recorded; it must outlive
    /// the popover.
    explicit CalendarToolbarPopover(Clock &clock, QWidget *parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }

    /// The meeting the user picked; the button owns it and clears it at every click.
    const std::optional<QString> &selectedEventID() const { return m_selectedEventID; }
    void setSelectedEventID(const std::optional<QString> &id);
    /// The picked meeting while it is listed, else the first; none without meetings.
    std::optional<CalendarEvent> selectedEvent() const;

    /// Shows the popover next to `anchor`, inside its screen and clear of the anchor.
    void popUp(QWidget *anchor);
    /// Whether the popover shows below its anchor (its arrow on its top edge) rather than above.
    bool opensBelow() const { return m_opensBelow; }

    /// The page colour behind the popover, by appearance.
    static QColor backgroundColor();

    // What the popover shows, for the button and its tests.
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *stateHeader() const { return m_stateHeader; }
    QLabel *stateTitle() const { return m_stateTitle; }
    QLabel *stateBody() const { return m_stateBody; }
    ActivityIndicator *stateProgress() const { return m_stateProgress; }
    WorkspaceActionButton *stateAction() const { return m_stateAction; }
    QWidget *detailSection() const { return m_detail; }
    QLabel *sectionLabel() const { return m_sectionLabel; }
    QLabel *detailTitle() const { return m_detailTitle; }
    /// The detail lines: time, location, calendar account, participants.
    QLabel *timeLine() const { return m_timeLine; }
    QLabel *locationLine() const { return m_locationLine; }
    QLabel *accountLine() const { return m_accountLine; }
    QLabel *participantsLine() const { return m_participantsLine; }
    WorkspaceActionButton *recordButton() const { return m_record; }
    WorkspaceActionButton *joinButton() const { return m_join; }
    QWidget *listSection() const { return m_list; }
    QLabel *listHeader() const { return m_listHeader; }
    /// The rows of the other meetings shown now, in order.
    QList<QAbstractButton *> rows() const;
    QAbstractButton *openCalendarButton() const { return m_openCalendar; }
    QAbstractButton *connectionsButton() const { return m_connections; }

Q_SIGNALS:
    /// The user picked a row: `selectedEventID` changed.
    void selectedEventIDChanged();
    void recordRequested(const quendel::CalendarEvent &event);
    void retryRequested();
    void connectRequested();
    void openCalendarRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildStateHeader(QVBoxLayout *content);
    void buildDetail(QVBoxLayout *content);
    void buildFooter(QVBoxLayout *frame);
    void rebuild();
    void showStateHeader();
    void showDetail(const CalendarEvent &event);
    void showOtherMeetings(const CalendarEvent &selected);
    void fitHeight();
    void place();
    QPainterPath outline() const;
    void joinMeeting();

    Clock &m_clock;
    Inputs m_inputs;
    std::optional<QString> m_selectedEventID;
    QWidget *m_anchor = nullptr;
    /// The scrolling area's height as the screen allows it beside the anchor.
    int m_scrollLimit = maximumScrollHeight;
    bool m_opensBelow = true;
    /// The arrow's tip, in the popover's own coordinates.
    int m_arrowX = popoverWidth / 2;

    QScrollArea *m_scroll;
    QWidget *m_content;
    QWidget *m_stateHeader = nullptr;
    QLabel *m_stateSymbol = nullptr;
    QLabel *m_stateTitle = nullptr;
    QLabel *m_stateBody = nullptr;
    ActivityIndicator *m_stateProgress = nullptr;
    WorkspaceActionButton *m_stateAction = nullptr;
    QWidget *m_detail = nullptr;
    QLabel *m_sectionLabel = nullptr;
    QLabel *m_detailTitle = nullptr;
    QLabel *m_timeLine = nullptr;
    QLabel *m_locationLine = nullptr;
    QLabel *m_accountLine = nullptr;
    QLabel *m_participantsLine = nullptr;
    WorkspaceActionButton *m_record = nullptr;
    WorkspaceActionButton *m_join = nullptr;
    std::optional<CalendarEvent> m_shownEvent;
    WorkspaceSeparator *m_listSeparator = nullptr;
    QWidget *m_list = nullptr;
    QLabel *m_listHeader = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
    QList<QAbstractButton *> m_rows;
    QAbstractButton *m_openCalendar = nullptr;
    QAbstractButton *m_connections = nullptr;
};

} // namespace quendel
