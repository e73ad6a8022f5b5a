/*
 * Feeds popupPosition() a table of anchors and preferred sides and checks the exact top-left
 * corner it returns, and that the popup then lies wholly on the screen.
 */
#include "ui/design/popupplacement.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

// A 1000×800 screen; anchors 100×30, popups 300×200, 6 points between anchor and popup.
TEST(PopupPlacement, OpensWhereItFitsAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize popup(300, 200);
    // Above is anchor top − 6 − 200, so 500 gives 294; below is anchor bottom + 6, so 100 + 30
    // gives 136. In the last row 100 points are free above and 200 below; below would start at 606
    // and is pulled up to 600 to end at 800.
    const struct {
        const char *name;
        QRect anchor;
        PopupSide side;
        QPoint expected;
    } cases[] = {
        {"above, as preferred", {400, 500, 100, 30}, PopupSide::Above, {400, 294}},
        {"above flips below at the top", {400, 10, 100, 30}, PopupSide::Above, {400, 46}},
        {"below, as preferred", {400, 100, 100, 30}, PopupSide::Below, {400, 136}},
        {"below flips above at the bottom", {400, 760, 100, 30}, PopupSide::Below, {400, 554}},
        {"pushed left from the right edge", {950, 400, 50, 30}, PopupSide::Below, {700, 436}},
        {"held right of the left edge", {-40, 400, 100, 30}, PopupSide::Below, {0, 436}},
        {"fits neither side: the roomier one, inside", {400, 100, 100, 500}, PopupSide::Above, {400, 600}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const QPoint position = popupPosition(row.anchor, popup, screen, row.side);
        EXPECT_EQ(position, row.expected);
        EXPECT_TRUE(screen.contains(QRect(position, popup)));
    }
    // A popup larger than the screen keeps its top-left corner on it.
    EXPECT_EQ(popupPosition({10, 10, 10, 10}, {2000, 2000}, screen, PopupSide::Below), QPoint(0, 0));
}

} // namespace
