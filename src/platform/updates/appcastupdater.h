#pragma once

#include "core/cancellationtoken.h"
#include "core/clock.h"
#include "platform/updates/softwareupdater.h"
#include "platform/updates/standarduserdriver.h"
#include "platform/updates/updaterconfiguration.h"
#include "platform/updates/updatesignature.h"
#include "platform/updates/updatestaging.h"
#include "platform/updates/updatetransfer.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace quendel {

/// The updater: reads the feed, downloads a package over https into the private staging folder,
/// verifies its Ed25519 signature against the built-in key, and installs it by atomic replacement
/// of the program file, at quit or at once on request. Where the program file is not writable it
/// only announces releases. Nothing downloaded is kept, let alone run, before its signature holds.
///
/// One cycle runs at a time: a check, then either an offer of the waiting update, or the feed's
/// best item downloaded (scheduled checks with automatic downloads) or offered to the user. Main thread.
class AppcastUpdater : public QObject, public SoftwareUpdater {
    Q_OBJECT
public:
    /// `delegate` must outlive the updater (may be null).
    AppcastUpdater(UpdaterConfiguration configuration, std::unique_ptr<StandardUserDriver> driver,
                   UpdaterDelegate *delegate, Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~AppcastUpdater() override;

    void start() override;
    void checkForUpdates() override;
    void checkForUpdatesInBackground() override;
    bool sessionInProgress() const override { return m_sessionInProgress; }
    std::optional<QDateTime> lastUpdateCheckDate() const override;
    std::optional<QUrl> feedUrl() const override;
    HeaderList httpHeaders() const override { return {}; }
    QString userAgent() const override { return m_configuration.userAgent; }
    bool automaticallyChecksForUpdates() const override { return m_automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool enabled) override;
    bool automaticallyDownloadsUpdates() const override { return m_automaticDownloads; }
    void setAutomaticallyDownloadsUpdates(bool enabled) override { m_automaticDownloads = enabled; }

    /// Installs the verified update waiting for quit, if any; `start` connects it to the
    /// application's end.
    void installOnQuit();

    StandardUserDriver &userDriver() { return *m_driver; }

    static constexpr std::chrono::hours automaticCheckInterval{24};

private:
    void beginCycle(bool userInitiated);
    QCoro::Task<void> runCycle(bool userInitiated);
    QCoro::Task<void> checkFeed(bool userInitiated, CancellationToken token);
    QCoro::Task<void> offerStaged(StagedUpdate staged, bool userInitiated);
    QCoro::Task<UserChoice> offer(AppcastItem item, UpdateState state, bool canInstall);
    QCoro::Task<StagedUpdate> downloadAndStage(AppcastItem item, CancellationToken token);
    QCoro::Task<void> automaticChecks(CancellationToken token);
    void finishCycle(const std::exception_ptr &failure, bool userInitiated);

    /// Verifies the staged package again, replaces the program and starts it anew. Throws
    /// `UpdateError`; a package whose signature no longer holds is discarded.
    void installAndRelaunch(const StagedUpdate &staged);
    void install(const StagedUpdate &staged);
    std::optional<AppcastItem> ownChoice(const QList<AppcastItem> &items) const;
    /// The staged update when it is newer than the running program.
    std::optional<StagedUpdate> waitingUpdate() const;
    bool isNewerThanInstalled(const AppcastItem &item) const;
    /// Throws `UpdateError::Kind::NotNewer`, and says so in the log, unless `item` is newer than
    /// the installed version.
    void refuseUnlessNewer(const AppcastItem &item) const;
    /// Throws, and says why in the log, unless `item` is newer than the installed version and the
    /// package at `path` is signed as that version.
    void checkRelease(const AppcastItem &item, const QString &path) const;
    bool canInstall() const;
    void rememberSkipped(const AppcastItem &item);

    UpdaterConfiguration m_configuration;
    std::unique_ptr<StandardUserDriver> m_driver;
    UpdaterDelegate *m_delegate;
    Clock &m_clock;
    UpdateSignatureVerifier m_verifier;
    UpdateStaging m_staging;
    UpdateTransfer m_transfer;
    ScopedCancellation m_lifetime;
    ScopedCancellation m_automaticCheckLoop;
    bool m_started = false;
    bool m_sessionInProgress = false;
    bool m_automaticChecks = true;
    bool m_automaticDownloads = false;
    std::optional<StagedUpdate> m_installOnQuit;
    /// A failure of the immediate installation handed to the delegate, reported by the cycle.
    std::exception_ptr m_immediateInstallFailure;
};

} // namespace quendel
