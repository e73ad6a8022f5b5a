#pragma once

#include "api/workspacecontextproviding.h"

#include <QList>
#include <QObject>

namespace quendel::test {

/// A workspace context that behaves like the workspace store towards the API client: a 403 while
/// an organization is selected falls back to the personal workspace and revalidates; 404 and 409
/// revalidate.
class FakeWorkspaceContext : public QObject, public WorkspaceContextProviding {
    Q_OBJECT
    Q_INTERFACES(quendel::WorkspaceContextProviding)

public:
    QUuid sessionID() const override { return session; }
    std::optional<QString> organizationWorkspaceUUID() const override { return organization; }
    void handleWorkspaceRequestFailure(int statusCode) override
    {
        reportedFailures.append(statusCode);
        if (!organization)
            return;
        if (statusCode == 403) {
            organization.reset();
            ++revalidations;
        } else if (statusCode == 404 || statusCode == 409) {
            ++revalidations;
        }
    }

    /// A sign-out reset: a new session, nothing selected.
    void reset()
    {
        session = QUuid::createUuid();
        organization.reset();
    }

    QUuid session = QUuid::createUuid();
    std::optional<QString> organization;
    QList<int> reportedFailures;
    int revalidations = 0;
};

} // namespace quendel::test
