/*
 * Drives the settings window through its controller and checks where it is placed, how long its
 * content lives, what it paints and how it closes. The fixture hands the controller a factory that
 * counts its builds; a test then shows the window, acts on it and reads the outcome from the
 * window itself. The stored geometry and the shared theme outlive a single test, so both are reset
 * around the tests. The placement rule is also checked on its own, as a plain calculation on
 * rectangles without a window.
 */
#include "settings/settingswindow.h"
#include "settings/settingswindowclosebutton.h"
#include "settings/settingswindowcolors.h"
#include "settings/settingswindowcontroller.h"
#include "settings/settingswindowframe.h"
#include "ui/design/theme.h"

#include "support/testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;

namespace {

// A page that wants the settings size and, as the settings do, shrinks to a smaller screen.
class SizedPage : public QWidget {
public:
    SizedPage() { setMinimumSize(560, 360); }
    QSize sizeHint() const override { return {840, 620}; }
};

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A position left in the settings would be restored on the first show, and the test of the
        // centred first placement would fail.
        QSettings().remove(SettingsWindow::geometryKey);
        // The count tells a reused page from a rebuilt one, which the window pointer alone cannot,
        // as the window survives closing.
        controller.setMakeContent([this]() {
            ++contentBuilds;
            // A see-through page with one field in its middle, as settings panes are.
            auto *page = new SizedPage;
            auto *field = new QLineEdit(page);
            // The field ends at x 540 and y 310, so it fits even in a page shrunk to its minimum
            // of 560 by 360.
            field->setGeometry(300, 280, 240, 30);
            return page;
        });
    }
    void TearDown() override
    {
        // The theme is shared by the whole process; without this the scheme set by the painting
        // test would carry over into later tests.
        Theme::shared().appearance().setColorScheme(std::nullopt);
        QSettings().remove(SettingsWindow::geometryKey);
    }

    // Looks the field up anew on each call, because a show after closing builds another page and a
    // kept pointer would refer to the old one. The controller must have shown its window before,
    // or there is no window to search.
    QLineEdit *content() const { return controller.window()->content()->findChild<QLineEdit *>(); }

    SettingsWindowController controller;
    int contentBuilds = 0;
};

TEST(SettingsWindowControllerTest, WithoutContentNothingIsCreated)
{
    // A controller of its own, without the fixture, since the fixture would already have given it
    // a factory.
    SettingsWindowController controller;
    controller.show();
    EXPECT_EQ(controller.window(), nullptr);
}

TEST_F(SettingsWindowTest, FirstShowIsCentredAndSizedByTheContentWithinTheScreen)
{
    controller.show();
    SettingsWindow *window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The window keeps 8 pixels from each edge of the screen. On a screen of 800 by 500 that
    // leaves 784 by 484, which then caps the size the content asks for.
    const QRect room = window->screen()->availableGeometry().adjusted(8, 8, -8, -8);
    EXPECT_EQ(window->size(), QSize(std::min(840, room.width()), std::min(620 + SettingsWindowFrame::headerHeight, room.height())));
    EXPECT_TRUE(room.contains(window->frameGeometry()));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    const QRect available = window->screen()->availableGeometry();
    // Centres are whole pixels, so halving odd sizes may shift each axis by one.
    EXPECT_LE((window->frameGeometry().center() - available.center()).manhattanLength(), 2);
}

TEST_F(SettingsWindowTest, ShowingAVisibleWindowKeepsItsContentAndClosingRebuildsIt)
{
    controller.show();
    // The text lives in this field alone; finding it after the second show proves that the page
    // was not replaced.
    content()->setText(QStringLiteral("edited"));
    controller.show();
    EXPECT_EQ(contentBuilds, 1);
    EXPECT_EQ(content()->text(), QStringLiteral("edited"));

    SettingsWindow *window = controller.window();
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        controller.show();
        // Shortcuts are matched in the active window, so the keys must wait for activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keySequence(window, keys);
        EXPECT_TRUE(test::waitUntil([&] { return !window->isVisible(); }));
        EXPECT_EQ(controller.window(), window) << "closing keeps the window object";
    }
    controller.show();
    // The first show builds one page and the loop's first pass reuses it. The second pass follows
    // a close and builds the second, and this last show builds the third.
    EXPECT_EQ(contentBuilds, 3);
    EXPECT_TRUE(content()->text().isEmpty());
}

TEST_F(SettingsWindowTest, RemembersWhereItWasLeft)
{
    controller.show();
    controller.window()->move(131, 97);
    // Read back instead of assumed, since the window system may adjust the requested position.
    const QPoint left = controller.window()->pos();
    controller.window()->close();

    // The two controllers share no object, so the position can only reach this one through the
    // stored settings.
    SettingsWindowController later;
    later.setMakeContent([]() {
        auto *content = new QWidget;
        content->setFixedSize(400, 300);
        return content;
    });
    later.show();
    EXPECT_EQ(later.window()->pos(), left);
}

TEST(SettingsWindowPlacement, FitsTheAreaAndKeepsItsHeaderClearOfFloatingPanels)
{
    const QSize minimum(560, 400);
    const QRect laptop(0, 0, 1366, 728);       // 1366×768 less a panel
    const QRect doubled(0, 0, 800, 500);       // 1600×1000 at 2×
    // It ends at y 214; with the gap of 8 the header goes to 222. The bottom limit is 728 - 8 =
    // 720, which leaves a height of 498.
    const QRect hud(563, 48, 240, 166);        // the recording panel, centred at the top of the laptop
    // Below this panel only 492 - 222 = 270 pixels remain, less than the minimum height of 400, so
    // the window stays where it is.
    const QRect hudDoubled(280, 48, 240, 166); // … and of the doubled screen
    const struct {
        const char *name;
        QRect wanted;
        QRect available;
        QList<QRect> floating;
        QRect expected;
    } cases[] = {
        {"fits as wanted", QRect(263, 34, 840, 660), laptop, {}, QRect(263, 34, 840, 660)},
        {"off the top left", QRect(-42, -162, 840, 660), laptop, {}, QRect(8, 8, 840, 660)},
        {"shrinks to a small area", QRect(-20, -80, 840, 660), doubled, {}, QRect(8, 8, 784, 484)},
        {"never below its minimum", QRect(0, 0, 840, 660), QRect(0, 0, 500, 300), {}, QRect(8, 8, 560, 400)},
        {"header below the panel", QRect(263, 34, 840, 660), laptop, {hud}, QRect(263, 222, 840, 498)},
        {"panel elsewhere", QRect(263, 300, 840, 400), laptop, {hud}, QRect(263, 300, 840, 400)},
        {"no room below the panel", QRect(8, 8, 784, 484), doubled, {hudDoubled}, QRect(8, 8, 784, 484)},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(SettingsWindow::fittedGeometry(testCase.wanted, minimum, testCase.available, testCase.floating),
                  testCase.expected)
            << testCase.name;
}

TEST_F(SettingsWindowTest, APanelShownOverTheOpenWindowsHeaderMovesTheHeaderBelowIt)
{
    controller.show();
    SettingsWindow *window = controller.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect before = window->frameGeometry();
    // The recording controls appear later, over the middle of the header.
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    // Starts 4 pixels below the window's top and is centred on it, so it is certain to cover part
    // of the header.
    panel.setGeometry(before.center().x() - 120, before.top() + 4, 240, 120);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Computed on each call, because the window moves while the wait below polls it.
    const auto header = [&] {
        const QRect frame = window->frameGeometry();
        return QRect(frame.topLeft(), QSize(frame.width(), SettingsWindowFrame::headerHeight));
    };
    EXPECT_TRUE(test::waitUntil([&] { return !header().intersects(panel.frameGeometry()); }))
        << "header at " << header().top() << ", panel ends at " << panel.frameGeometry().bottom();
    EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()));
    EXPECT_EQ(window->frameGeometry().left(), before.left());

    // A panel shown elsewhere leaves the window where it is.
    const QRect moved = window->frameGeometry();
    QWidget aside(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    aside.setGeometry(moved.right() + 20, moved.bottom() - 100, 100, 60);
    aside.show();
    // A move that must not happen gives no signal to wait for, so events run for a while to let a
    // wrong one show itself.
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(window->frameGeometry(), moved);
}

TEST_F(SettingsWindowTest, PaintsThePanelAndHeaderInTheSchemesColours)
{
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
        Theme::shared().appearance().setColorScheme(scheme);
        controller.show();
        SettingsWindowFrame *frame = controller.window()->frame();
        QImage image(frame->size(), QImage::Format_ARGB32_Premultiplied);
        // A new image holds undefined pixels; clearing it makes the alpha of 0 at the corner mean
        // that nothing was painted there.
        image.fill(Qt::transparent);
        // Leaves out the window background, which could otherwise fill the corner outside the
        // rounding.
        frame->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Inside the header, left of the close button; inside the panel, below the content's corner.
        EXPECT_EQ(image.pixelColor(300, 20).rgb(), settingswindowcolors::headerBarBackground.value(scheme));
        EXPECT_EQ(image.pixelColor(2, image.height() / 2).rgb(), settingswindowcolors::panelBackground.value(scheme));
        // Outside the rounded corner nothing is drawn.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        controller.window()->close();
    }
}

TEST_F(SettingsWindowTest, CloseButtonCarriesItsNameAndClosesTheWindow)
{
    controller.show();
    // Found by type and object name together; a change to either gives null here.
    auto *close = controller.window()->findChild<SettingsWindowCloseButton *>(QStringLiteral("settings-window-close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    EXPECT_EQ(close->size(), QSize(30, 28));
    close->click();
    EXPECT_TRUE(test::waitUntil([&] { return !controller.window()->isVisible(); }));
}

} // namespace
