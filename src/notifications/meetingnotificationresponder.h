#pragma once

#include "core/cancellationtoken.h"
#include "core/clock.h"
#include "notifications/meetingaction.h"
#include "platform/notifications/notificationresponse.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace quendel {

class APIClient;
class MeetingRecordingEntry;

/// Carries out the user's answers to meeting prompts (record, join, show) and to the
/// end-of-meeting reminder (stop, keep, show), and decides which of them are shown while the
/// application is in front. A prompt answered before a meeting can be opened waits, one at a
/// time, until `handlePendingMeeting` finds that it can. Main thread.
class MeetingNotificationResponder : public QObject {
    Q_OBJECT
public:
    struct PendingMeeting {
        QString eventKey;
        MeetingAction action;
        QString activationToken;
    };

    /// `client` and `clock` must outlive the responder.
    MeetingNotificationResponder(APIClient &client, Clock &clock, QObject *parent = nullptr);

    /// Whether a user is signed in; by default nobody is.
    void setIsAuthenticated(std::function<bool()> isAuthenticated);
    /// Whether a meeting can be opened now (signed in, a workspace selected); by default not.
    void setCanOpenMeeting(std::function<bool()> canOpenMeeting);
    /// The recording flow, held weakly; `entry` must implement `MeetingRecordingEntry`.
    void setRecordingEntry(QObject *entry);
    /// Brings the application to the front with a notification's activation token.
    void setBringToFront(std::function<void(const QString &activationToken)> bringToFront);
    /// Opens a web address in the browser; true when it was opened. By default the desktop's handler.
    void setOpenURL(std::function<bool(const QUrl &)> openURL);

    /// Whether a notification may be shown at all: no meeting prompt while nobody is signed in.
    bool mayPresent(const QVariantMap &userInfo) const;
    /// Whether a notification is shown while the application is in front: a meeting prompt (while
    /// signed in), and the current end-of-meeting reminder while recording.
    bool showsInForeground(const QVariantMap &userInfo) const;

    void handleResponse(const NotificationResponse &response);
    /// Carries out the waiting meeting answer when a meeting can be opened now.
    void handlePendingMeeting();
    /// Opens the meeting of the calendar event `eventKey` in the browser, replacing a join under way;
    /// a meeting that cannot be joined shows the join failure on the recording panel.
    void joinMeeting(const QString &eventKey);
    /// Sign-out: drops the waiting answer, cancels the join under way and the end-of-meeting reminder.
    void endSession();

    std::optional<PendingMeeting> pendingMeeting() const { return m_pendingMeeting; }

Q_SIGNALS:
    /// A join ended, opened or not (for observers such as tests).
    void joinEnded();

private:
    bool isAuthenticated() const { return m_isAuthenticated && m_isAuthenticated(); }
    bool canOpenMeeting() const { return m_canOpenMeeting && m_canOpenMeeting(); }
    MeetingRecordingEntry *recordingEntry() const;
    void bringToFront(const QString &activationToken);
    void handleReminderResponse(const NotificationResponse &response);
    void handlePromptResponse(const NotificationResponse &response);
    QCoro::Task<void> runJoin(QString eventKey, int generation, CancellationToken cancellation);

    APIClient &m_client;
    Clock &m_clock;
    std::function<bool()> m_isAuthenticated;
    std::function<bool()> m_canOpenMeeting;
    QPointer<QObject> m_recordingEntry;
    std::function<void(const QString &)> m_bringToFront;
    std::function<bool(const QUrl &)> m_openURL;
    std::optional<PendingMeeting> m_pendingMeeting;
    ScopedCancellation m_join;
    int m_generation = 0;
};

} // namespace quendel
