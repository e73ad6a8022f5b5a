#include "platform/updates/standarduserdriver.h"

#include <utility>

namespace quendel {

StandardUserDriver::StandardUserDriver(std::unique_ptr<UpdateChoicePresenting> presenter, UserDriverDelegate *delegate)
    : m_presenter(std::move(presenter))
    , m_delegate(delegate)
{
}

StandardUserDriver::~StandardUserDriver() = default;

void StandardUserDriver::showUpdateFound(const AppcastItem &item, const UpdateState &state, bool canInstall, Reply reply)
{
    if (m_delegate && !state.userInitiated && m_delegate->supportsGentleScheduledUpdateReminders()
        && !m_delegate->shouldShowScheduledUpdate(item, false)) {
        m_delegate->willHandleShowingUpdate(false, item, state);
        reply(UserChoice::Dismiss);
        return;
    }
    if (m_delegate)
        m_delegate->willHandleShowingUpdate(true, item, state);
    m_showedWindow = true;
    UserDriverDelegate *delegate = m_delegate;
    m_presenter->presentUpdate(item, state, canInstall, [delegate, item, reply = std::move(reply)](UserChoice choice) {
        if (delegate)
            delegate->didReceiveUserAttention(item);
        reply(choice);
    });
}

void StandardUserDriver::showUpToDate(const QString &installedVersion)
{
    m_showedWindow = true;
    m_presenter->presentUpToDate(installedVersion);
}

void StandardUserDriver::showUpdaterError(const QString &message)
{
    m_showedWindow = true;
    m_presenter->presentError(message);
}

void StandardUserDriver::sessionWillFinish()
{
    const bool showedWindow = std::exchange(m_showedWindow, false);
    if (m_delegate && showedWindow)
        m_delegate->updateSessionWillFinish();
}

} // namespace quendel
