/*
 * Computes where popups and dialogs go so that they stay within a screen's available area. One
 * overload settles which screen applies and passes its area to the other, which does the
 * arithmetic; dialogs are centred and fitted separately.
 */
#include "ui/design/popupplacement.h"

#include "ui/design/frameonscreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace quendel {

QPoint popupPosition(const QRect &anchor, const QSize &popup, const QScreen *screen, PopupSide preferred, int gap)
{
    if (!screen)
        screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the area is the popup's own size at the anchor's corner, so the
    // result is that corner.
    const QRect available = screen ? screen->availableGeometry() : QRect(anchor.topLeft(), popup);
    return popupPosition(anchor, popup, available, preferred, gap);
}

QPoint popupPosition(const QRect &anchor, const QSize &popup, const QRect &available, PopupSide preferred, int gap)
{
    const int aboveY = anchor.top() - gap - popup.height();
    // QRect::bottom() is the last row inside, hence the 1: an anchor at top 100 with height 20 and
    // gap 6 gives 126.
    const int belowY = anchor.bottom() + 1 + gap;
    const bool fitsAbove = aboveY >= available.top();
    const bool fitsBelow = belowY + popup.height() <= available.bottom() + 1;
    int y;
    if (preferred == PopupSide::Above ? fitsAbove : fitsBelow)
        y = preferred == PopupSide::Above ? aboveY : belowY;
    else if (preferred == PopupSide::Above ? fitsBelow : fitsAbove)
        y = preferred == PopupSide::Above ? belowY : aboveY;
    else
        y = anchor.top() - available.top() > available.bottom() - anchor.bottom() ? aboveY : belowY;
    // The inner max keeps the upper bound from dropping below the lower, which std::clamp
    // requires; a popup too tall starts at the top.
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - popup.height()));
    const int x = std::clamp(anchor.left(), available.left(), std::max(available.left(), available.right() + 1 - popup.width()));
    return {x, y};
}

void placeOverWindowOf(QWidget &dialog, const QWidget &anchor)
{
    const QWidget *window = anchor.window();
    // Sized first, since centring uses the dialog's size.
    dialog.adjustSize();
    QRect placed(QPoint(), dialog.size());
    // The client area, not the frame: the frame's margins are briefly wrong while a window manager
    // reframes a window, and the two centres differ by half a title bar at most.
    placed.moveCenter(window->geometry().center());
    if (const QScreen *screen = window->screen())
        placed = FrameOnScreen::fitted(placed, screen->availableGeometry());
    dialog.move(placed.topLeft());
}

} // namespace quendel
