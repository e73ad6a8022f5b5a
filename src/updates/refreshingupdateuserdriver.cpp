#include "updates/refreshingupdateuserdriver.h"

namespace quendel {

void RefreshingUpdateUserDriver::showUpdateFound(const AppcastItem &item, const UpdateState &state, bool canInstall,
                                                 Reply reply)
{
    if (m_pendingUpdateChoice) {
        if (const auto choice = m_pendingUpdateChoice(item, state)) {
            reply(*choice);
            return;
        }
    }
    StandardUserDriver::showUpdateFound(item, state, canInstall, std::move(reply));
}

} // namespace quendel
