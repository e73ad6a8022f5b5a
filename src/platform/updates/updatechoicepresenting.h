#pragma once

#include "platform/updates/appcastitem.h"
#include "platform/updates/softwareupdater.h"

#include <QString>
#include <functional>

namespace quendel {

/// Shows the standard user driver's windows; the dialogs implement it and tests drive choices
/// through a fake.
class UpdateChoicePresenting {
public:
    virtual ~UpdateChoicePresenting() = default;

    /// Offers `item` and calls `reply` exactly once with the user's choice. Where `canInstall` is
    /// false (the program's location is not writable), the user is only told about the release.
    virtual void presentUpdate(const AppcastItem &item, const UpdateState &state, bool canInstall,
                               std::function<void(UserChoice)> reply) = 0;
    /// A check the user asked for found nothing newer than `installedVersion`.
    virtual void presentUpToDate(const QString &installedVersion) = 0;
    /// A check the user asked for failed with `message`.
    virtual void presentError(const QString &message) = 0;
    /// The user asked for a check in a build that does not update itself; `reason` says why.
    virtual void presentWithoutUpdater(const QString &reason) = 0;
};

} // namespace quendel
