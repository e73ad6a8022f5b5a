#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace quendel {

/// Which side of its anchor a popup would rather open on.
enum class PopupSide { Above, Below };

/// Where a popup of `popup` size opens next to `anchor` (global coordinates) so that it stays on
/// `screen`'s available area: on the preferred side when it fits there, on the other side when it
/// fits only there, else on the roomier side pushed inside the screen; left-aligned with the
/// anchor, moved left as far as the screen's right edge needs. Without a screen, the primary one.
QPoint popupPosition(const QRect &anchor, const QSize &popup, const QScreen *screen, PopupSide preferred, int gap = 6);

/// The same inside `available`.
QPoint popupPosition(const QRect &anchor, const QSize &popup, const QRect &available, PopupSide preferred, int gap = 6);

/// Places the not yet shown `dialog` centred over the window that shows `anchor`, within that
/// screen's available area. The place is the dialog's own, so the window manager keeps it: left to
/// place a dialog of a frameless sheet by its own rules, it may put it anywhere over the application.
void placeOverWindowOf(QWidget &dialog, const QWidget &anchor);

} // namespace quendel
