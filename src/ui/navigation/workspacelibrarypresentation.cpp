/*
 * Turns two hover flags and a pin into one shown-or-hidden state for a floating panel. Both hover
 * setters go through scheduleDismissal, which shows the panel at once or starts a cancellable wait
 * on the clock, while close and pin act immediately. The wait is a coroutine that ends in close,
 * and setPresented emits the signal only when the state really changes.
 */
#include "ui/navigation/workspacelibrarypresentation.h"

#include "core/error.h"

#include <QPointer>

namespace quendel {

WorkspaceLibraryPresentation::WorkspaceLibraryPresentation(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    m_dismissal.cancel();
}

WorkspaceLibraryPresentation::~WorkspaceLibraryPresentation()
{
    // A pending close would find nothing to close; ending its wait now frees it at once.
    m_dismissal.cancel();
}

void WorkspaceLibraryPresentation::close()
{
    cancelDismissal();
    m_isPinned = false;
    m_isTriggerHovered = false;
    m_isPanelHovered = false;
    setPresented(false);
}

void WorkspaceLibraryPresentation::pin()
{
    cancelDismissal();
    m_isPinned = true;
    setPresented(true);
}

void WorkspaceLibraryPresentation::togglePinned()
{
    if (m_isPinned)
        close();
    else
        pin();
}

void WorkspaceLibraryPresentation::setTriggerHovered(bool hovered)
{
    m_isTriggerHovered = hovered;
    scheduleDismissal();
}

void WorkspaceLibraryPresentation::setPanelHovered(bool hovered)
{
    m_isPanelHovered = hovered;
    scheduleDismissal();
}

// When the pointer moves from trigger to panel, leaving the trigger starts the 250 ms wait and
// entering the panel cancels it, so the panel doesn't flicker shut in between.
void WorkspaceLibraryPresentation::scheduleDismissal()
{
    cancelDismissal();
    if (m_isTriggerHovered || m_isPanelHovered) {
        setPresented(true);
        return;
    }
    if (m_isPinned)
        return;
    m_dismissal = CancellationToken();
    // Set before the call, because a QCoro task runs at once up to its first suspension.
    m_dismissalPending = true;
    dismissLater(this, m_clock, m_dismissal);
}

void WorkspaceLibraryPresentation::cancelDismissal()
{
    m_dismissal.cancel();
    m_dismissalPending = false;
}

void WorkspaceLibraryPresentation::setPresented(bool presented)
{
    if (m_isPresented == presented)
        return;
    m_isPresented = presented;
    Q_EMIT isPresentedChanged(presented);
}

// The owner may be destroyed during the wait, so the coroutine holds it through a QPointer and
// checks that before use.
QCoro::Task<void> WorkspaceLibraryPresentation::dismissLater(QPointer<WorkspaceLibraryPresentation> self,
                                                             Clock &clock, CancellationToken token)
{
    try {
        auto wait = clock.sleep(dismissalDelay, token);
        co_await std::move(wait);
    } catch (const CancellationError &) {
        co_return;
    }
    // Every change of hover or pin cancels this wait first, so reaching here means close.
    if (self && !token.isCancelled())
        self->close();
}

} // namespace quendel
