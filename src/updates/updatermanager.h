#pragma once

#include "core/cancellationtoken.h"
#include "core/clock.h"
#include "platform/updates/softwareupdater.h"
#include "platform/updates/updatechoicepresenting.h"
#include "platform/updates/updaterconfiguration.h"
#include "platform/updates/updatetransfer.h"
#include "updates/installedversion.h"
#include "updates/pendingupdateversion.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace quendel {

class RecordingActivity;

/// Keeps the application up to date without ever interrupting a recording: checks every 900
/// seconds on its own schedule, shows an in-app notice in place of the updater's windows for
/// scheduled findings, restarts into a downloaded update on request, lets a still newer release
/// replace a waiting download, and at start removes stale installation caches. Main thread; one
/// instance per process (`shared`).
class UpdaterManager : public QObject, public UpdaterDelegate, public UserDriverDelegate {
    Q_OBJECT
    Q_PROPERTY(bool isUpdateNotificationVisible READ isUpdateNotificationVisible WRITE setUpdateNotificationVisible
                   NOTIFY updateNotificationVisibleChanged)
    Q_PROPERTY(QString updateNotificationTitle READ updateNotificationTitle NOTIFY updateNotificationTitleChanged)
    Q_PROPERTY(QString updateNotificationMessage READ updateNotificationMessage NOTIFY updateNotificationMessageChanged)
    Q_PROPERTY(bool isRestartToUpdateAvailable READ isRestartToUpdateAvailable NOTIFY restartToUpdateAvailableChanged)
    Q_PROPERTY(QString restartToUpdateLabel READ restartToUpdateLabel NOTIFY restartToUpdateLabelChanged)
    Q_PROPERTY(bool isUpdateCheckBlockedByRecording READ isUpdateCheckBlockedByRecording
                   NOTIFY updateCheckBlockedByRecordingChanged)
public:
    /// What the manager works with besides an updater; tests replace parts of it.
    struct Environment {
        Clock *clock = &Clock::system();
        InstalledVersion installed = InstalledVersion::current();
        QString systemVersion;
        /// Lets the feed refresh and its enclosures use plain http on loopback (tests only).
        bool allowLoopbackHttp = false;
        /// The folders whose stale entries are removed at start.
        QStringList installationCacheFolders;
        /// Used to make the updater when none is given.
        UpdaterConfiguration updaterConfiguration;
        std::function<std::unique_ptr<UpdateChoicePresenting>()> makePresenter;

        /// This build's values: the system clock, versions, cache folders, updater and dialogs.
        static Environment fromBuild();
    };

    static constexpr std::chrono::seconds checkInterval{900};
    static constexpr std::chrono::seconds checkAfterDiscardDelay{1};
    static constexpr int maximumChecksAfterDiscard = 3;

    /// The process-wide instance, made on first use (started, with the build's updater).
    static UpdaterManager &shared();

    /// With `start` false nothing runs until asked. `updater`, when given, is used instead of the
    /// build's and must outlive the manager.
    UpdaterManager(bool start, SoftwareUpdater *updater, Environment environment, QObject *parent = nullptr);
    ~UpdaterManager() override;

    bool isUpdateNotificationVisible() const { return m_isUpdateNotificationVisible; }
    void setUpdateNotificationVisible(bool visible);
    QString updateNotificationTitle() const { return m_updateNotificationTitle; }
    QString updateNotificationMessage() const { return m_updateNotificationMessage; }
    bool isRestartToUpdateAvailable() const { return m_isRestartToUpdateAvailable; }
    QString restartToUpdateLabel() const { return m_restartToUpdateLabel; }
    bool isUpdateCheckBlockedByRecording() const { return m_isUpdateCheckBlockedByRecording; }

    /// Follows the recording flow: while it records or shows its HUD, updates wait.
    void bindRecording(RecordingActivity *recording);
    /// The "Check for Updates…" command.
    void checkForUpdates();
    /// A click on the in-app notice.
    void installUpdate();
    void restartToUpdate();
    void scheduledCheck(bool respectInterval);
    void setBlockedByRecording(bool blocked);
    void showUpdateAvailableNotice(const AppcastItem &item);
    void showReadyToInstallNotice(const AppcastItem &item);
    /// The updater in use, made on first use; null when it could not start.
    SoftwareUpdater *updater();
    /// The answer for an offered update before any window opens; none lets the window open.
    std::optional<UserChoice> pendingUpdateChoice(const AppcastItem &item, UpdateStage stage);

    /// A newer release that is to replace the waiting download.
    std::optional<PendingUpdateVersion> pendingReplacement() const { return m_pendingReplacement; }
    std::optional<AppcastItem> pendingUpdateItem() const { return m_pendingUpdateItem; }
    bool isRestartingToInstallUpdate() const { return m_isRestartingToInstallUpdate; }
    bool restartsAfterCurrentSession() const { return m_restartAfterCurrentSession; }
    bool isPendingRefreshRunning() const { return m_pendingRefresh.has_value(); }

    // UpdaterDelegate
    std::optional<AppcastItem> bestValidUpdate(const QList<AppcastItem> &items) override;
    void didDownloadUpdate(const AppcastItem &item) override;
    bool willInstallUpdateOnQuit(const AppcastItem &item, const std::function<void()> &installNow) override;
    void didFinishUpdateCycle(const std::exception_ptr &error) override;
    void willRelaunchApplication() override;

    // UserDriverDelegate
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool shouldShowScheduledUpdate(const AppcastItem &item, bool immediateFocus) override;
    void willHandleShowingUpdate(bool handleShowing, const AppcastItem &item, const UpdateState &state) override;
    void didReceiveUserAttention(const AppcastItem &item) override;
    void updateSessionWillFinish() override;

Q_SIGNALS:
    void updateNotificationVisibleChanged();
    void updateNotificationTitleChanged();
    void updateNotificationMessageChanged();
    void restartToUpdateAvailableChanged();
    void restartToUpdateLabelChanged();
    void updateCheckBlockedByRecordingChanged();

private:
    std::unique_ptr<SoftwareUpdater> makeUpdater();
    void forceUpdaterSettings();
    void refreshPendingUpdate(const AppcastItem &item, SoftwareUpdater &updater);
    QCoro::Task<void> refreshFeed(PendingUpdateVersion noted, QUrl feedUrl, SoftwareUpdater::HeaderList headers,
                                  QString userAgent, CancellationToken token);
    QCoro::Task<void> checkAfterDiscard(CancellationToken token);
    QCoro::Task<void> runCheckTimer(CancellationToken token);
    void endPendingRefresh(const CancellationToken &token);
    void cancelPendingRefresh();
    void dropPendingUpdate();
    void onRecordingActivityChanged();

    void setTitle(const QString &title);
    void setMessage(const QString &message);
    void setRestartToUpdateAvailable(bool available);

    Environment m_environment;
    Clock &m_clock;

    bool m_isUpdateNotificationVisible = false;
    QString m_updateNotificationTitle;
    QString m_updateNotificationMessage;
    bool m_isRestartToUpdateAvailable = false;
    QString m_restartToUpdateLabel;
    bool m_isUpdateCheckBlockedByRecording = false;

    std::optional<AppcastItem> m_pendingUpdateItem;
    bool m_isRestartingToInstallUpdate = false;
    bool m_restartAfterCurrentSession = false;
    std::optional<PendingUpdateVersion> m_pendingReplacement;
    /// The running feed refresh or delayed check, by its cancellation token.
    std::optional<CancellationToken> m_pendingRefresh;
    std::optional<QDateTime> m_lastPendingRefreshDate;
    int m_replacementRetryCount = 0;
    bool m_shouldCheckAfterDiscard = false;

    QPointer<RecordingActivity> m_recording;
    QMetaObject::Connection m_recordingConnection;
    SoftwareUpdater *m_providedUpdater;
    std::unique_ptr<SoftwareUpdater> m_ownUpdater;
    /// Answers a check asked for while there is no updater.
    std::unique_ptr<UpdateChoicePresenting> m_withoutUpdaterPresenter;
    /// Why there is no updater, as the user is told when they check.
    QString m_withoutUpdaterReason;
    bool m_updaterWorkedOut = false;
    SoftwareUpdater *m_updater = nullptr;

    UpdateTransfer m_transfer;
    ScopedCancellation m_checkTimer;
};

} // namespace quendel
