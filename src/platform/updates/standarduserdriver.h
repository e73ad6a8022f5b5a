#pragma once

#include "platform/updates/softwareupdater.h"
#include "platform/updates/updatechoicepresenting.h"

#include <functional>
#include <memory>

namespace quendel {

/// The updater's standard user driver: offers found updates in its own windows, except that a
/// delegate supporting gentle reminders may take scheduled ones over. Main thread.
class StandardUserDriver {
public:
    using Reply = std::function<void(UserChoice)>;

    /// `delegate` must outlive the driver (may be null).
    StandardUserDriver(std::unique_ptr<UpdateChoicePresenting> presenter, UserDriverDelegate *delegate);
    virtual ~StandardUserDriver();

    /// Offers a found update; `reply` gets the choice once. A scheduled update that the delegate
    /// keeps to itself is answered with dismiss: it waits for the user's click on the delegate's notice.
    virtual void showUpdateFound(const AppcastItem &item, const UpdateState &state, bool canInstall, Reply reply);
    void showUpToDate(const QString &installedVersion);
    void showUpdaterError(const QString &message);
    /// The update cycle ends; the delegate hears of it when the driver showed a window in it.
    void sessionWillFinish();

private:
    std::unique_ptr<UpdateChoicePresenting> m_presenter;
    UserDriverDelegate *m_delegate;
    bool m_showedWindow = false;
};

} // namespace quendel
