#pragma once

#include <QString>
#include <optional>

namespace quendel {

/// The running program's display and build versions; each is none when the build gave no
/// non-empty text.
struct InstalledVersion {
    std::optional<QString> display;
    std::optional<QString> build;

    /// This build's versions.
    static InstalledVersion current();
};

} // namespace quendel
