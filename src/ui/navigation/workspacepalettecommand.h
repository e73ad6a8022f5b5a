#pragma once

#include <QString>
#include <functional>

namespace quendel {

/// One command offered by the command palette.
struct WorkspacePaletteCommand {
    /// Stable identifier; the identity of its row.
    QString id;
    /// The row's text; the palette's filter matches against it.
    QString title;
    /// Name of the row's symbol.
    QString symbol;
    /// Run after the palette has closed.
    std::function<void()> action;
};

} // namespace quendel
