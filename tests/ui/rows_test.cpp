// The rail button: fills by state, hover, and what takes clicks. (The sidebar's items and
// collection rows are tested in the sidebar's list, where the window draws them.)

#include "ui/shell/workspacerailbutton.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/design/plaintext.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace quendel {
namespace {

using test::ThemeTest;

/// A window with the widget under test and an empty strip below it to move the pointer to.
class Stage {
public:
    // The layout makes the content a child of the window, which deletes it with the stage. Content
    // must therefore be created with new and not deleted by the test.
    explicit Stage(QWidget *content, int width = 260)
    {
        auto *layout = new QVBoxLayout(&window);
        // The bottom margin of 40 keeps a strip that the content can never occupy, where the
        // pointer can rest inside the window without touching it.
        layout->setContentsMargins(0, 0, 0, 40);
        layout->addWidget(content);
        layout->addStretch();
        window.resize(width, content->sizeHint().height() + 60);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Start with the pointer away from everything, wherever an earlier window left it.
        QTest::mouseMove(window.windowHandle(), QPoint(width / 2, window.height() - 4));
        leave();
    }

    // Moves the pointer through the window rather than the widget, with the point translated from
    // the widget's coordinates, then processes events so that the hover state is up to date on
    // return.
    void hover(QWidget &widget, QPoint at)
    {
        QTest::mouseMove(window.windowHandle(), widget.mapTo(&window, at));
        QCoreApplication::processEvents();
    }
    void leave()
    {
        // Two points in from the bottom right corner, which is inside the empty strip, so the
        // widget is left while the pointer stays in the window.
        QTest::mouseMove(window.windowHandle(), QPoint(window.width() - 2, window.height() - 2));
        QCoreApplication::processEvents();
    }
    void click(QWidget &widget, QPoint at)
    {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, widget.mapTo(&window, at));
    }

    QWidget window;
};

// Samples the middle of the 44-point square close to its top edge, to read the background rather
// than the symbol.
QColor railFill(WorkspaceRailButton &button)
{
    return test::render(button).pixelColor(22, 3);
}

class RailButtonTest : public ThemeTest {};

TEST_F(RailButtonTest, SelectedFillSurvivesHoverAndHoverFillClearsOnLeave)
{
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance().setColorScheme(scheme);
        // Allocated anew in each round and owned by the stage below, which goes out of scope at
        // the end of the round.
        auto *selected = new WorkspaceRailButton(QStringLiteral("Library"), QStringLiteral("folder"), true, false);
        Stage stage(selected);
        const QColor selectionFill = palette::selectedItemFillColor.resolve(scheme);
        EXPECT_EQ(railFill(*selected), selectionFill);
        stage.hover(*selected, QPoint(22, 22));
        ASSERT_TRUE(selected->isHovered());
        EXPECT_EQ(railFill(*selected), selectionFill);

        // The pointer is still over the button, so dropping the selection uncovers the hover fill.
        selected->setSelected(false);
        const QColor hoverFill = test::render(*selected).pixelColor(22, 3);
        // 0.06 × 255 = 15.3, so the fill's alpha is 15. The colour check after it takes rgb(),
        // which leaves the alpha out and compares only the hue beneath.
        EXPECT_EQ(hoverFill.alpha(), qRound(0.06 * 255));
        // Colour at 6 % keeps only a few bits of precision in an 8-bit image.
        EXPECT_TRUE(test::near(QColor(hoverFill.rgb()), palette::workspacePrimaryTextColor.resolve(scheme), 16))
            << test::describe(hoverFill);
        stage.leave();
        EXPECT_FALSE(selected->isHovered());
        EXPECT_EQ(railFill(*selected).alpha(), 0);
    }
}

TEST_F(RailButtonTest, AssistantChangesOnlyTheSymbolColour)
{
    WorkspaceRailButton plain(QStringLiteral("Ask"), QStringLiteral("sparkles"), true, false);
    WorkspaceRailButton ai(QStringLiteral("Ask"), QStringLiteral("sparkles"), true, true);
    // These buttons are never put in a window or layout, so they need their size set before they
    // are rendered.
    plain.resize(44, 44);
    ai.resize(44, 44);
    EXPECT_EQ(railFill(plain), railFill(ai));
    const QImage aiImage = test::render(ai);
    const QColor assistant = palette::workspaceAssistantColor.resolve(ColorScheme::Light);
    // Counts pixels instead of sampling one, because where the symbol's strokes fall depends on
    // its shape. The tolerance leaves out the softened edges that blend into the fill.
    int assistantPixels = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
            assistantPixels += test::near(aiImage.pixelColor(x, y), assistant, 10) ? 1 : 0;
    EXPECT_GT(assistantPixels, 5);
    EXPECT_EQ(ai.toolTip(), plainRichText(QStringLiteral("Ask")));
    EXPECT_EQ(ai.accessibleName(), QStringLiteral("Ask"));
    EXPECT_EQ(ai.size(), QSize(44, 44));
}

TEST_F(RailButtonTest, AssistiveTechnologyHearsTheSelection)
{
    WorkspaceRailButton button(QStringLiteral("Library"), QStringLiteral("folder"), false, false);
    // Qt owns the interface, so it is not deleted here. The same pointer is asked again after the
    // selection changes, which shows that the state is read live and not fixed at creation.
    QAccessibleInterface *buttonAccess = QAccessible::queryAccessibleInterface(&button);
    ASSERT_TRUE(buttonAccess);
    EXPECT_FALSE(buttonAccess->state().selected);
    EXPECT_EQ(buttonAccess->text(QAccessible::Name), QStringLiteral("Library"));
    button.setSelected(true);
    EXPECT_TRUE(buttonAccess->state().selected);

    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    // Pressing through the accessibility interface has to end in the same clicked signal as the
    // mouse, exactly once.
    buttonAccess->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(RailButtonTest, TheWholeSquareTakesClicks)
{
    auto *button = new WorkspaceRailButton(QStringLiteral("Search"), QStringLiteral("magnifyingglass"), false, false);
    Stage stage(button);
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // Two points in from opposite corners of the 44-point square, whose coordinates run from 0 to
    // 43: both lie well away from the symbol in the middle.
    stage.click(*button, QPoint(2, 2));
    stage.click(*button, QPoint(41, 41));
    EXPECT_EQ(clicks.count(), 2);
}

} // namespace
} // namespace quendel
