#pragma once

#include <QString>

namespace quendel {

/// The display and build version of a release found in the update feed.
struct PendingUpdateVersion {
    QString display;
    QString build;

    bool operator==(const PendingUpdateVersion &) const = default;
};

} // namespace quendel
