#pragma once

#include "api/endpoints/calendarrecords.h"
#include "core/cancellationtoken.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QToolButton;

namespace quendel {

class ActivityIndicator;
class APIClient;
class CalendarMeetingPicker;
class CalendarRecordingLinkRow;
class Clock;

/// The calendar meeting the shown transcript's recording belongs to, in the reader's header: the
/// meeting's row with a menu to choose another meeting, identify the speakers from its
/// participants or unlink it; "Link meeting" when none is linked; one line of status or failure.
///
/// The link, the message and whether the view is busy belong to the shown transcript: a link,
/// unlink or identification answered after another transcript was shown changes none of them,
/// and an identification's polling for the former transcript ends at its next wait (the job goes
/// on at the service). A link's new title still reaches `onRename`, with the uuid it was made for.
class CalendarRecordingLinkView : public QWidget {
    Q_OBJECT
public:
    /// Called with the uuid of the transcript that was linked and its new title.
    using RenameHandler = std::function<void(const QString &transcriptUUID, const QString &title)>;

    static constexpr std::chrono::seconds pollInterval{2};
    static constexpr int maximumPolls = 60;

    /// `apiClient` and `clock` must outlive the view and every request it starts. Shows the
    /// transcript `transcriptUUID` and starts loading its link.
    CalendarRecordingLinkView(APIClient &apiClient, const QString &transcriptUUID, bool canEdit, RenameHandler onRename,
                              Clock &clock, QWidget *parent = nullptr);
    ~CalendarRecordingLinkView() override;

    /// Shows the transcript `transcriptUUID`. Another uuid cancels the running load, starts a new
    /// one with nothing shown and not busy, and closes the picker; the same uuid only takes
    /// `canEdit`.
    void setTranscript(const QString &transcriptUUID, bool canEdit);

    const QString &transcriptUUID() const { return m_transcriptUUID; }
    bool canEdit() const { return m_canEdit; }
    /// The link as last loaded or returned by a change; none while loading or after a failed load.
    const std::optional<CalendarRecordingResponse> &link() const { return m_link; }
    const std::optional<QString> &message() const { return m_message; }
    /// Whether the message tells of a failure.
    bool messageIsError() const { return m_messageIsError; }
    bool isBusy() const { return m_busy; }

    /// Links the shown transcript to `event`. Ignored while busy.
    void linkMeeting(const CalendarEvent &event);
    /// Unlinks the shown transcript's meeting.
    void unlinkMeeting();
    /// Asks the service to name the shown transcript's speakers from the linked meeting's
    /// participants and follows the job until it ends. Ignored while busy.
    void identifySpeakers();

    /// Opens the meeting picker over the window, for the recording's own time.
    CalendarMeetingPicker *openPicker();
    /// The open picker; null when none is open.
    CalendarMeetingPicker *picker() const;

    /// The text for a failed identification job's error code.
    static QString identificationFailureMessage(const std::optional<QString> &errorCode);

    CalendarRecordingLinkRow *row() const { return m_row; }
    QToolButton *linkButton() const { return m_linkButton; }
    /// The "Meeting options" menu button of the row.
    QToolButton *optionsButton() const { return m_options; }
    QAction *chooseMeetingAction() const { return m_choose; }
    QAction *identifySpeakersAction() const { return m_identify; }
    QAction *unlinkMeetingAction() const { return m_unlink; }
    ActivityIndicator *busyIndicator() const { return m_busyIndicator; }
    QLabel *messageLabel() const { return m_messageLabel; }

Q_SIGNALS:
    /// The link, the message, whether the view is busy or whether it shows changed.
    void changed();

private:
    /// Who asks: the view, and which showing of a transcript the request belongs to.
    struct Showing {
        QPointer<CalendarRecordingLinkView> view;
        quint64 serial;
        QString transcriptUUID;
        CancellationToken cancellation;
        /// The view is gone or shows something else since.
        bool isOver() const { return !view || view->m_showing != serial; }
    };

    Showing showing();
    void startLoad();
    static QCoro::Task<void> load(Showing showing, APIClient &apiClient);
    static QCoro::Task<void> sendLink(Showing showing, APIClient &apiClient, QString eventID, RenameHandler onRename);
    static QCoro::Task<void> sendUnlink(Showing showing, APIClient &apiClient);
    static QCoro::Task<void> runIdentification(Showing showing, APIClient &apiClient, Clock &clock);
    void setLink(std::optional<CalendarRecordingResponse> link);
    void setMessage(std::optional<QString> message);
    /// Shows `message` as a failure, in the error colour, until the next attempt or showing.
    void setError(QString message);
    void setBusy(bool busy);
    bool allowsEditing() const;
    void refresh();
    void applyTheme();

    APIClient &m_apiClient;
    Clock &m_clock;
    RenameHandler m_onRename;
    QString m_transcriptUUID;
    bool m_canEdit = false;
    quint64 m_showing = 0;
    ScopedCancellation m_showingCancellation;
    std::optional<CalendarRecordingResponse> m_link;
    std::optional<QString> m_message;
    bool m_messageIsError = false;
    bool m_busy = false;
    QPointer<CalendarMeetingPicker> m_picker;
    CalendarRecordingLinkRow *m_row;
    QToolButton *m_linkButton;
    QToolButton *m_options;
    QAction *m_choose;
    QAction *m_identify;
    QAction *m_unlink;
    ActivityIndicator *m_busyIndicator;
    QLabel *m_messageLabel;
};

} // namespace quendel
