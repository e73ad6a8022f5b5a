#pragma once

#include <QString>

class QToolButton;

namespace quendel {

/// The icon-only label of the toolbar and reader header buttons: the symbol `systemName` at 18 px
/// in the primary text colour, centred in a 32 × 32 frame that is the whole hit area. Only the
/// symbol shows; `title` is what assistive technologies read.
struct WorkspaceToolbarSymbol {
    QString title;
    QString systemName;

    static constexpr int frameSize = 32;
    static constexpr int symbolSize = 18;

    /// Labels `button` with this symbol: icon, icon-only style, the fixed frame and the title as
    /// its accessible name. The tooltip stays the caller's, since not every button shows one.
    void applyTo(QToolButton &button) const;
};

} // namespace quendel
