#pragma once

#include "api/endpoints/calendarrecords.h"
#include "api/workspacecontextproviding.h"
#include "calendar/capture/calendarcapturestate.h"
#include "core/cancellationtoken.h"
#include "core/clock.h"
#include "recording/conversion/oggopustranscoder.h"
#include "recording/flow/recordinghudstate.h"
#include "recording/flow/transcriptionactivity.h"
#include "recording/recordingsessioncontrolling.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace quendel {

class APIClient;
class MicrophoneAccess;
class MultipartUploadService;
class RecordingHUDPresenting;

/// What the recording view model works with besides the API client; tests replace parts of it.
struct RecordingViewModelEnvironment {
    using SessionFactory = std::function<std::shared_ptr<RecordingSessionControlling>()>;
    /// Converts a finished recording and returns the converted file.
    using Transcoder = std::function<QCoro::Task<QString>(QString sourcePath, OggOpusTranscoder::ProgressHandler)>;

    /// Wall-clock time of the segments and every wait of the flow.
    Clock *clock = &Clock::system();
    /// A new recording session; by default a `SegmentedRecordingSessionController`.
    SessionFactory makeSession;
    /// By default the sound server's answer (`PulseMicrophoneAccess`).
    std::shared_ptr<MicrophoneAccess> microphone;
    /// By default `OggOpusTranscoder::transcode` within the recording storage root.
    Transcoder transcode;
    /// The HUD's window controller; none until the application installs one.
    RecordingHUDPresenting *hud = nullptr;
    /// Where the end-of-meeting reminder is shown; by default timed notifications on the session
    /// bus's notification service.
    std::shared_ptr<CalendarRecordingNotificationCenter> calendarNotifications;
    /// The length of a transcription notice and of the HUD's stay after a send.
    std::chrono::milliseconds noticeDuration = TranscriptionActivity::defaultNoticeDuration;
    /// The account signed in now; throws the sign-in's error while signed out. By default the
    /// service's profile of the user, through the API client.
    std::function<QCoro::Task<RecordingAccount>()> signedInAccount;
};

/// The one object through which the application starts, pauses, resumes, closes, cancels and
/// sends a recording; the toolbar, the menu, the activity bar, the HUD and the meeting
/// notifications all call it, and draw from its properties. It owns the recording session of the
/// current recording, the calendar capture state, the transcription activity and the upload
/// service. Operations never throw: a failure becomes the status and error lines, and `isBusy`
/// refuses overlapping operations. Main thread.
class RecordingViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant uploadProgress READ uploadProgressValue NOTIFY uploadProgressChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(QString toolbarElapsedText READ toolbarElapsedText NOTIFY elapsedChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString noticeMessage READ noticeMessage NOTIFY noticeMessageChanged)
    Q_PROPERTY(QString outputPath READ outputPath NOTIFY outputPathChanged)
    Q_PROPERTY(quendel::RecordingHUDState hudState READ hudState NOTIFY hudStateChanged)
    Q_PROPERTY(bool isCloseConfirmationVisible READ isCloseConfirmationVisible NOTIFY isCloseConfirmationVisibleChanged)
    Q_PROPERTY(bool isHUDPresented READ isHUDPresented NOTIFY isHUDPresentedChanged)
    Q_PROPERTY(bool isSessionActive READ isSessionActive NOTIFY isSessionActiveChanged)

public:
    static constexpr std::chrono::milliseconds elapsedTimerInterval{250};

    /// `apiClient` (none: signed out, no uploads) and `workspaceContext` (a
    /// `WorkspaceContextProviding`, held weakly) may be null.
    RecordingViewModel(APIClient *apiClient, QObject *workspaceContext, RecordingViewModelEnvironment environment = {},
                       QObject *parent = nullptr);
    ~RecordingViewModel() override;

    std::optional<double> uploadProgress() const { return m_uploadProgress; }
    QVariant uploadProgressValue() const { return m_uploadProgress ? QVariant(*m_uploadProgress) : QVariant(); }
    bool isRecording() const { return m_isRecording; }
    bool isBusy() const { return m_isBusy; }
    double elapsed() const { return m_elapsed; }
    QString statusMessage() const { return m_statusMessage; }
    /// The last error's text; empty when there is none.
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    bool hasError() const { return m_errorMessage.has_value(); }
    /// Something the user should know about the running recording that is no failure (no
    /// microphone in use); empty when there is none.
    QString noticeMessage() const { return m_noticeMessage; }
    /// Whether a recording exists that has not been sent: recording, paused, failed, or on its
    /// way (busy or uploading). Quitting now would leave it behind.
    bool hasUnsentRecording() const;
    /// The finished recording file of the current send; empty when none.
    QString outputPath() const { return m_outputPath.value_or(QString()); }
    RecordingHUDState hudState() const { return m_hudState; }
    bool isCloseConfirmationVisible() const { return m_isCloseConfirmationVisible; }
    bool isHUDPresented() const { return m_isHUDPresented; }
    /// Busy, recording or showing the HUD: the workspace must not change and updates wait.
    bool isSessionActive() const { return m_isBusy || m_isRecording || m_isHUDPresented; }
    /// Whether the window's other prompts wait: a take is recorded, paused or on its way, or an
    /// interrupted one is still to be offered (see `setRecoveryPending`).
    bool holdsOtherPrompts() const;
    /// Set while an interrupted recording is looked at or offered, so that it comes first.
    void setRecoveryPending(bool pending);

    /// `elapsed` as "MM:SS", minutes not wrapped at 60.
    QString toolbarElapsedText() const;
    QString hudElapsedText() const { return toolbarElapsedText(); }
    /// Whole minutes and seconds of `seconds` as "%02d:%02d".
    static QString elapsedText(double seconds);

    /// The latest input level, 0…1, for the HUD's meter; any thread.
    double latestInputLevel() const;
    /// Stores a level reported by the recorder (clamped to 0…1); any thread.
    void storeInputLevel(float level);

    TranscriptionActivity &transcriptionActivity() { return *m_transcriptionActivity; }
    CalendarCaptureState &calendar() { return *m_calendar; }
    /// The client the recording works with; none when signed out.
    APIClient *apiClient() const;
    MultipartUploadService *uploadService() const { return m_uploadService.get(); }
    void setHUD(RecordingHUDPresenting *hud) { m_hud = hud; }
    void setHUDOpenApplication(std::function<void()> action) { m_hudOpenApplication = std::move(action); }
    void setHUDOpenSettings(std::function<void()> action) { m_hudOpenSettings = std::move(action); }
    /// Asks whether a take recorded as `recordedAs` may be sent as `signedInAs`; answers true to
    /// send. Without one, such a take is kept, not sent.
    using AccountQuestion = std::function<QCoro::Task<bool>(RecordingAccount recordedAs, RecordingAccount signedInAs)>;
    void setAccountQuestion(AccountQuestion question) { m_accountQuestion = std::move(question); }
    void openApplicationFromHUD() const { m_hudOpenApplication(); }
    void openSettingsFromHUD() const { m_hudOpenSettings(); }

    // Commands: return at once, running any asynchronous work on the main thread.
    /// The toolbar's record button, the menu command and the activity bar: start, pause or resume.
    void performPrimaryAction();
    void closeHUD();
    void continueAfterCloseConfirmation();
    /// The HUD's Send and Retry.
    void sendFromHUD();
    /// A meeting is starting: the HUD invites to record.
    void presentMeetingReady();
    /// Starts, or resumes, now.
    void startForMeeting();
    /// The end-of-meeting reminder's stop: pauses a running recording.
    void stopFromCalendarReminder();
    /// A meeting's address could not be opened: the panel shows `message` as its error.
    void showJoinFailure(const QString &message);
    /// Links `event` to the next recording when it is current; starts it when `autoStart`.
    void beginCalendarRecording(const CalendarEvent &event, bool autoStart);

    // Operations: never throw; report through the properties.
    QCoro::Task<void> start();
    QCoro::Task<void> pause();
    QCoro::Task<void> pauseRecording(QString status);
    QCoro::Task<void> resume();
    QCoro::Task<void> requestClose();
    QCoro::Task<void> cancel();
    QCoro::Task<void> send();
    /// Takes over a recording left behind by an earlier run (`session` finalizes to its file and
    /// deletes it on discard) and sends it as a paused recording would be sent. Does nothing while
    /// another recording exists or an operation runs; returns whether it took it.
    bool sendRecoveredRecording(std::shared_ptr<RecordingSessionControlling> session);
    /// Whether `sendRecoveredRecording` would take a recording now: none exists and nothing runs.
    bool canTakeRecoveredRecording() const;
    /// The calendar prompt's "Record": the event must have started at most 600 s ago and not ended.
    QCoro::Task<void> startForCalendarEvent(QString eventID, bool autoStart);
    QCoro::Task<void> linkCalendarEvent(CalendarEvent event, bool autoStart);

    // Progress of a send, as the conversion and the upload report it.
    /// "Converting to Ogg Opus... N%" (or "Ns", or no number when neither is known).
    void conversionStatusText(const AudioConversionProgressUpdate &update);
    /// "Uploading part K of N..."; the byte progress starts at 0.
    void uploadPartStatusText(qint64 part, qint64 count);
    /// "Uploading audio… N%" with N at most 99; the stored progress never goes back. Ignored once the
    /// confirming step has cleared the progress.
    void uploadPercentStatusText(double fraction);
    /// "Finishing upload…"; the byte progress is cleared.
    void confirmingUploadStatusText();

Q_SIGNALS:
    void uploadProgressChanged();
    void isRecordingChanged();
    void isBusyChanged();
    void holdsOtherPromptsChanged();
    void elapsedChanged();
    void statusMessageChanged();
    void errorMessageChanged();
    void noticeMessageChanged();
    void outputPathChanged();
    void hudStateChanged();
    void isCloseConfirmationVisibleChanged();
    void isHUDPresentedChanged();
    void isSessionActiveChanged();

private:
    void setUploadProgress(std::optional<double> value);
    void setRecording(bool value);
    void setBusy(bool value);
    void setStatus(const QString &value);
    void setError(std::optional<QString> value);
    void setNotice(const QString &value);
    /// The no-microphone notice when the session records without one.
    void updateMicrophoneNotice();
    /// The elapsed time stops and the HUD shows the recording paused.
    void showSegmentEnded();
    /// The session ended its segment by itself (the disk is full, the sound server went away): the
    /// HUD shows it paused, and why.
    void showRecordingInterrupted();
    void setOutputPath(std::optional<QString> value);
    void setHUDState(RecordingHUDState value);
    void setCloseConfirmationVisible(bool value);
    void setHUDPresented(bool value);
    void updateSessionActive();
    void updateHoldsOtherPrompts();

    void presentHUD();
    /// `isHUDPresented` and the controller's present, without bringing the panel forward.
    void presentHUDQuietly();
    void dismissHUD();
    void resetToIdle();
    void updateElapsed();
    void startElapsedTimer();
    void stopElapsedTimer();
    QCoro::Task<void> ensureMicrophoneAccess();
    /// Starts `operation` without waiting for it; it re-checks this object after every wait.
    void launch(QCoro::Task<void> (RecordingViewModel::*operation)());

    /// Learns who records the take `session`, and keeps it with the take.
    QCoro::Task<void> noteRecordingAccount(std::shared_ptr<RecordingSessionControlling> session);
    /// Before a send: throws `RecordingFlowError::signInToSend` while signed out, and
    /// `keptForRecordingAccount` when another account than the take's is signed in and the user
    /// keeps the take.
    QCoro::Task<void> confirmSendingAccount();
    QCoro::Task<QString> finalizedRecordingURL();
    QCoro::Task<void> convertAndUpload(QString finalizedPath);
    static QCoro::Task<void> removeLocalFilesWhenReady(QPointer<RecordingViewModel> self, QString finalizedPath,
                                                       QString convertedPath, TranscriptionActivityItem item);
    static QCoro::Task<void> hudAutoDismiss(QPointer<RecordingViewModel> self, CancellationToken token);

    QPointer<APIClient> m_apiClient;
    WeakWorkspaceContext m_workspaceContext;
    RecordingViewModelEnvironment m_environment;
    Clock &m_clock;
    std::unique_ptr<TranscriptionActivity> m_transcriptionActivity;
    std::unique_ptr<CalendarCaptureState> m_calendar;
    std::unique_ptr<MultipartUploadService> m_uploadService;
    RecordingHUDPresenting *m_hud = nullptr;
    std::function<void()> m_hudOpenApplication = [] {};
    std::function<void()> m_hudOpenSettings = [] {};
    AccountQuestion m_accountQuestion;

    std::optional<double> m_uploadProgress;
    bool m_isRecording = false;
    bool m_isBusy = false;
    double m_elapsed = 0;
    QString m_statusMessage;
    std::optional<QString> m_errorMessage;
    QString m_noticeMessage;
    std::optional<QString> m_outputPath;
    RecordingHUDState m_hudState = RecordingHUDState::Idle;
    bool m_isCloseConfirmationVisible = false;
    bool m_isHUDPresented = false;
    bool m_wasSessionActive = false;
    bool m_recoveryPending = false;
    bool m_heldOtherPrompts = false;

    std::shared_ptr<RecordingSessionControlling> m_session;
    CancellationToken m_hudAutoDismiss;
    QTimer m_elapsedTimer;
    std::optional<QDateTime> m_segmentStart;
    double m_accumulatedDuration = 0;
    /// Written on the recorder's threads; the level handler holds it weakly.
    struct SharedInputLevel;
    std::shared_ptr<SharedInputLevel> m_inputLevel;
    std::optional<QString> m_finalizedPathForSend;
};

} // namespace quendel
