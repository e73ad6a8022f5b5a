#pragma once

#include <QCoro/QCoroTask>

namespace quendel {

/// What the transcript list needs of the automatic collection sorting: refresh the pending
/// proposals of the current workspace, and forget everything at a workspace change.
class CollectionSortingControlling {
public:
    virtual ~CollectionSortingControlling() = default;

    /// Fetches the pending proposals; skipped while a refresh runs; never throws. Posts
    /// "quendel.collectionsDidChange" when the workspace's collections revision changed.
    virtual QCoro::Task<void> refresh() = 0;
    /// Drops the proposals and the remembered revision: the workspace changed.
    virtual void reset() = 0;
};

} // namespace quendel
