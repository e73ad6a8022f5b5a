#pragma once

#include "platform/updates/appcastitem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QUrl>
#include <exception>
#include <functional>
#include <optional>

namespace quendel {

/// How far an offered update has come.
enum class UpdateStage { NotDownloaded = 0, Downloaded = 1, Installing = 2 };

/// The user's answer to an offered update: skip drops it (and a downloaded copy) for good,
/// install installs it now and restarts, dismiss leaves it for later.
enum class UserChoice { Skip = 0, Install = 1, Dismiss = 2 };

/// The state an update is offered in.
struct UpdateState {
    UpdateStage stage = UpdateStage::NotDownloaded;
    /// The user asked for this check; otherwise it is a scheduled one.
    bool userInitiated = false;
};

/// Receives the updater's events; every member runs on the main thread.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;

    /// The best valid update of a fetched feed (items in feed order). None leaves the choice to
    /// the updater; `AppcastItem::empty()` answers that there is no valid update.
    virtual std::optional<AppcastItem> bestValidUpdate(const QList<AppcastItem> &items) = 0;
    virtual void didDownloadUpdate(const AppcastItem &item) = 0;
    /// A verified update waits and will be installed when the application quits. `installNow`
    /// installs it at once and restarts; answer true when the delegate took over.
    virtual bool willInstallUpdateOnQuit(const AppcastItem &item, const std::function<void()> &installNow) = 0;
    /// An update cycle ended; `error` is null on success.
    virtual void didFinishUpdateCycle(const std::exception_ptr &error) = 0;
    virtual void willRelaunchApplication() = 0;
};

/// Receives the standard user driver's questions and events; main thread.
class UserDriverDelegate {
public:
    virtual ~UserDriverDelegate() = default;

    virtual bool supportsGentleScheduledUpdateReminders() = 0;
    /// Whether the driver shows an update that a scheduled check found in its own window.
    virtual bool shouldShowScheduledUpdate(const AppcastItem &item, bool immediateFocus) = 0;
    /// The driver will show the update itself (true) or leaves it to the delegate (false).
    virtual void willHandleShowingUpdate(bool handleShowing, const AppcastItem &item, const UpdateState &state) = 0;
    virtual void didReceiveUserAttention(const AppcastItem &item) = 0;
    virtual void updateSessionWillFinish() = 0;
};

/// The updater the application talks to: checks, its settings and what a refresh of the feed
/// needs. Main thread.
class SoftwareUpdater {
public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    virtual ~SoftwareUpdater() = default;

    /// Makes the updater ready. Throws `UpdateError` when it cannot work.
    virtual void start() = 0;
    /// A check the user asked for: what it finds, or that nothing was found, is shown to the user.
    virtual void checkForUpdates() = 0;
    /// A check whose findings go through the delegates' events.
    virtual void checkForUpdatesInBackground() = 0;
    /// An update cycle (check, download, offer) is running.
    virtual bool sessionInProgress() const = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
    virtual std::optional<QUrl> feedUrl() const = 0;
    virtual HeaderList httpHeaders() const = 0;
    virtual QString userAgent() const = 0;

    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool enabled) = 0;
};

} // namespace quendel
