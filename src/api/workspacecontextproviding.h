#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <optional>

namespace quendel {

/// The workspace context that requests speak for: the sign-in generation that guards them, the
/// selected organization workspace, and the reaction to a failed workspace-scoped request.
/// Implemented by QObjects (declare `Q_INTERFACES(quendel::WorkspaceContextProviding)`), so that
/// holders can keep it weakly and notice when it goes away.
class WorkspaceContextProviding {
public:
    virtual ~WorkspaceContextProviding() = default;

    /// Identifies the current sign-in generation; replaced when the context is reset, so that
    /// requests started before the change can be abandoned.
    virtual QUuid sessionID() const = 0;

    /// The selected workspace's identifier when it is an organization workspace; none for the
    /// personal workspace or when nothing is selected.
    virtual std::optional<QString> organizationWorkspaceUUID() const = 0;

    /// Told the HTTP status of a failed request that carried a workspace value, before the
    /// request's error reaches its caller.
    virtual void handleWorkspaceRequestFailure(int statusCode) = 0;
};

/// A weak reference to a workspace context: reads as null once the implementing object is gone.
class WeakWorkspaceContext {
public:
    WeakWorkspaceContext() = default;
    /// `object` must implement WorkspaceContextProviding (or be null).
    explicit WeakWorkspaceContext(QObject *object);

    /// The context, or null when none was attached or it has been destroyed.
    WorkspaceContextProviding *get() const;

private:
    QPointer<QObject> m_object;
};

} // namespace quendel

#define QuendelWorkspaceContextProviding_iid "io.tarnelo.Quendel.WorkspaceContextProviding"
Q_DECLARE_INTERFACE(quendel::WorkspaceContextProviding, QuendelWorkspaceContextProviding_iid)

namespace quendel {

inline WeakWorkspaceContext::WeakWorkspaceContext(QObject *object)
    : m_object(object)
{
    Q_ASSERT(!object || qobject_cast<WorkspaceContextProviding *>(object));
}

inline WorkspaceContextProviding *WeakWorkspaceContext::get() const
{
    return m_object ? qobject_cast<WorkspaceContextProviding *>(m_object.data()) : nullptr;
}

/// The session a piece of work starts in, to compare after each wait: none without a context,
/// so a context that appears or goes away counts as a change.
inline std::optional<QUuid> workspaceSessionOf(const WorkspaceContextProviding *context)
{
    if (!context)
        return std::nullopt;
    return context->sessionID();
}

} // namespace quendel
