#pragma once

#include "core/cancellationtoken.h"
#include "core/clock.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>

namespace quendel {

/// Whether the floating library panel is shown: it opens while the pointer rests on its trigger
/// (the rail's Library button) or on the panel, stays open while pinned, and closes 0.25 s after
/// the pointer has left both. Main thread only; one per main window.
class WorkspaceLibraryPresentation : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY isPresentedChanged)
public:
    static constexpr std::chrono::milliseconds dismissalDelay{250};

    /// `clock` times the delayed close; tests hand in a `ManualClock`.
    explicit WorkspaceLibraryPresentation(Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~WorkspaceLibraryPresentation() override;

    bool isPresented() const { return m_isPresented; }
    bool isPinned() const { return m_isPinned; }
    bool isTriggerHovered() const { return m_isTriggerHovered; }
    bool isPanelHovered() const { return m_isPanelHovered; }
    /// True while a delayed close waits.
    bool hasPendingDismissal() const { return m_dismissalPending; }

    /// Hides the panel and forgets pin and hover, even while the pointer still rests on the trigger.
    void close();
    /// Keeps the panel open without hover.
    void pin();
    /// Closes a pinned panel; pins any other.
    void togglePinned();
    void setTriggerHovered(bool hovered);
    void setPanelHovered(bool hovered);

Q_SIGNALS:
    void isPresentedChanged(bool isPresented);

private:
    void scheduleDismissal();
    void cancelDismissal();
    void setPresented(bool presented);
    static QCoro::Task<void> dismissLater(QPointer<WorkspaceLibraryPresentation> self, Clock &clock,
                                          CancellationToken token);

    Clock &m_clock;
    bool m_isPresented = false;
    bool m_isPinned = false;
    bool m_isTriggerHovered = false;
    bool m_isPanelHovered = false;
    bool m_dismissalPending = false;
    CancellationToken m_dismissal;
};

} // namespace quendel
