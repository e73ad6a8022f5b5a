#pragma once

#include "platform/updates/standarduserdriver.h"

#include <functional>
#include <optional>

namespace quendel {

/// The standard user driver with a say for its owner: before an offered update is shown, the
/// `pendingUpdateChoice` hook may answer for it, and then no window opens.
class RefreshingUpdateUserDriver : public StandardUserDriver {
public:
    using ChoiceHook = std::function<std::optional<UserChoice>(const AppcastItem &item, const UpdateState &state)>;

    using StandardUserDriver::StandardUserDriver;

    void setPendingUpdateChoice(ChoiceHook hook) { m_pendingUpdateChoice = std::move(hook); }

    void showUpdateFound(const AppcastItem &item, const UpdateState &state, bool canInstall, Reply reply) override;

private:
    ChoiceHook m_pendingUpdateChoice;
};

} // namespace quendel
