// The rail button, sidebar items and collection rows: fills by state, hover, and which click
// calls what.

#include "ui/shell/workspacecollectionrow.h"
#include "ui/shell/workspacerailbutton.h"
#include "ui/shell/workspacesidebaritem.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/design/plaintext.h"

#include <QAccessible>
#include <QAction>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace quendel {
namespace {

using test::ThemeTest;

/// A window with the widget under test and an empty strip below it to move the pointer to.
class Stage {
public:
    explicit Stage(QWidget *content, int width = 260)
    {
        auto *layout = new QVBoxLayout(&window);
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

    void hover(QWidget &widget, QPoint at)
    {
        QTest::mouseMove(window.windowHandle(), widget.mapTo(&window, at));
        QCoreApplication::processEvents();
    }
    void leave()
    {
        QTest::mouseMove(window.windowHandle(), QPoint(window.width() - 2, window.height() - 2));
        QCoreApplication::processEvents();
    }
    void click(QWidget &widget, QPoint at)
    {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, widget.mapTo(&window, at));
    }

    QWidget window;
};

QColor railFill(WorkspaceRailButton &button)
{
    return test::render(button).pixelColor(22, 3);
}

class RailButtonTest : public ThemeTest {};

TEST_F(RailButtonTest, SelectedFillSurvivesHoverAndHoverFillClearsOnLeave)
{
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance().setColorScheme(scheme);
        auto *selected = new WorkspaceRailButton(QStringLiteral("Library"), QStringLiteral("folder"), true, false);
        Stage stage(selected);
        const QColor selectionFill = palette::selectedItemFillColor.resolve(scheme);
        EXPECT_EQ(railFill(*selected), selectionFill);
        stage.hover(*selected, QPoint(22, 22));
        ASSERT_TRUE(selected->isHovered());
        EXPECT_EQ(railFill(*selected), selectionFill);

        selected->setSelected(false);
        const QColor hoverFill = test::render(*selected).pixelColor(22, 3);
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
    plain.resize(44, 44);
    ai.resize(44, 44);
    EXPECT_EQ(railFill(plain), railFill(ai));
    const QImage aiImage = test::render(ai);
    const QColor assistant = palette::workspaceAssistantColor.resolve(ColorScheme::Light);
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
    WorkspaceSidebarItem item(QStringLiteral("All Transcripts"), true, false);
    QAccessibleInterface *buttonAccess = QAccessible::queryAccessibleInterface(&button);
    QAccessibleInterface *itemAccess = QAccessible::queryAccessibleInterface(&item);
    ASSERT_TRUE(buttonAccess && itemAccess);
    EXPECT_FALSE(buttonAccess->state().selected);
    EXPECT_TRUE(itemAccess->state().selected);
    EXPECT_EQ(buttonAccess->text(QAccessible::Name), QStringLiteral("Library"));
    button.setSelected(true);
    item.setSelected(false);
    EXPECT_TRUE(buttonAccess->state().selected);
    EXPECT_FALSE(itemAccess->state().selected);

    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    buttonAccess->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(RailButtonTest, TheWholeSquareTakesClicks)
{
    auto *button = new WorkspaceRailButton(QStringLiteral("Search"), QStringLiteral("magnifyingglass"), false, false);
    Stage stage(button);
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    stage.click(*button, QPoint(2, 2));
    stage.click(*button, QPoint(41, 41));
    EXPECT_EQ(clicks.count(), 2);
}

class SidebarItemTest : public ThemeTest {};

QColor itemFill(WorkspaceSidebarItem &item)
{
    return test::render(item).pixelColor(item.width() - 3, item.height() / 2);
}

TEST_F(SidebarItemTest, FillFollowsTheFirstRuleThatHolds)
{
    appearance().setReduceMotion(true);
    struct Case {
        const char *name;
        bool isAI;
        bool selected;
        bool hovered;
        QColor expected;
        qreal opacity;
    };
    const auto light = ColorScheme::Light;
    const QColor assistant = palette::workspaceAssistantColor.resolve(light);
    const Case cases[] = {
        {"assistant at rest", true, false, false, assistant, 0.12},
        {"assistant selected", true, true, false, assistant, 0.18},
        {"assistant hovered", true, false, true, assistant, 0.18},
        {"selected", false, true, false, palette::selectedItemFillColor.resolve(light), 1.0},
        {"selected and hovered", false, true, true, palette::selectedItemFillColor.resolve(light), 1.0},
        {"hovered", false, false, true, palette::workspacePrimaryTextColor.resolve(light), 0.045},
        {"at rest", false, false, false, Qt::transparent, 0.0},
    };
    for (const auto &c : cases) {
        auto *item = new WorkspaceSidebarItem(QStringLiteral("Row"), c.selected, c.isAI);
        item->setSymbol(QStringLiteral("sparkles"));
        Stage stage(item);
        if (c.hovered)
            stage.hover(*item, QPoint(20, item->height() / 2));
        ASSERT_EQ(item->isHovered(), c.hovered) << c.name;
        const QColor drawn = itemFill(*item);
        EXPECT_EQ(drawn.alpha(), qRound(c.opacity * 255)) << c.name;
        if (c.opacity > 0) {
            // A faint tint keeps only a few bits of its colour in an 8-bit image.
            EXPECT_TRUE(test::near(QColor(drawn.rgb()), c.expected, c.opacity < 0.1 ? 16 : 2))
                << c.name << " " << test::describe(drawn);
        }
    }
}

TEST_F(SidebarItemTest, HoverFadesUnlessMotionIsReduced)
{
    for (const bool reduce : {false, true}) {
        appearance().setReduceMotion(reduce);
        auto *item = new WorkspaceSidebarItem(QStringLiteral("Row"), false, false);
        Stage stage(item);
        QElapsedTimer sinceHover;
        sinceHover.start();
        stage.hover(*item, QPoint(20, item->height() / 2));
        const int alphaRightAfter = itemFill(*item).alpha();
        const bool promptly = sinceHover.elapsed() < 75;
        const int finalAlpha = qRound(0.045 * 255);
        if (reduce) {
            EXPECT_EQ(alphaRightAfter, finalAlpha);
        } else {
            // A loaded machine may stall past the whole fade; only a prompt look can catch it mid-way.
            if (promptly)
                EXPECT_LT(alphaRightAfter, finalAlpha);
            EXPECT_TRUE(test::waitUntil([&] { return itemFill(*item).alpha() == finalAlpha; }, std::chrono::seconds(5)));
        }
    }
}

TEST_F(SidebarItemTest, TheTrailingAccessoryIsOutsideTheClickableArea)
{
    auto *item = new WorkspaceSidebarItem(QStringLiteral("Row"), false, false);
    auto *trailing = new QWidget;
    trailing->setFixedSize(30, 20);
    item->setTrailingWidget(trailing);
    Stage stage(item);
    QSignalSpy activations(item, &WorkspaceSidebarItem::activated);
    stage.click(*trailing, QPoint(15, 10));
    EXPECT_EQ(activations.count(), 0);
    // Empty space right of the title counts.
    stage.click(*item, QPoint(item->width() / 2, item->height() / 2));
    EXPECT_EQ(activations.count(), 1);
    EXPECT_GE(item->height(), 32);
}

class CollectionRowTest : public ThemeTest {
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        appearance().setReduceMotion(true);
    }
};

TEST_F(CollectionRowTest, EditabilityDecidesTheEllipsisAndTheMenuItem)
{
    struct Case {
        const char *name;
        std::optional<bool> canEdit;
        bool editable;
    };
    const Case cases[] = {{"absent counts as editable", std::nullopt, true},
                          {"editable", true, true},
                          {"not editable", false, false}};
    for (const auto &c : cases) {
        auto *row = new WorkspaceCollectionRow({QStringLiteral("Sales"), c.canEdit, 12, std::nullopt}, false);
        Stage stage(row);
        QSignalSpy settings(row, &WorkspaceCollectionRow::settingsRequested);
        QSignalSpy selections(row, &WorkspaceCollectionRow::selectRequested);
        EXPECT_EQ(row->isEditable(), c.editable) << c.name;
        EXPECT_EQ(row->settingsAction()->isEnabled(), c.editable) << c.name;
        EXPECT_EQ(row->settingsAction()->text(), QStringLiteral("Collection settings"));

        stage.hover(*row, QPoint(30, row->height() / 2));
        ASSERT_TRUE(row->isHovered()) << c.name;
        QWidget &accessory = *row->accessory();
        EXPECT_EQ(accessory.toolTip(), c.editable ? QStringLiteral("Collection settings") : QString()) << c.name;
        stage.click(accessory, QPoint(accessory.width() - 6, accessory.height() / 2));
        EXPECT_EQ(settings.count(), c.editable ? 1 : 0) << c.name;
        EXPECT_EQ(selections.count(), 0) << c.name << ": the accessory never selects";

        stage.click(*row->item(), QPoint(30, row->height() / 2));
        EXPECT_EQ(selections.count(), 1) << c.name;
        EXPECT_EQ(settings.count(), c.editable ? 1 : 0) << c.name;
    }
}

TEST_F(CollectionRowTest, HoverSwapsTheCountForTheEllipsisOnlyWhenEditable)
{
    for (const bool editable : {true, false}) {
        auto *row = new WorkspaceCollectionRow({QStringLiteral("Sales"), editable, 7, std::nullopt}, false);
        Stage stage(row);
        const QImage before = test::render(*row->accessory());
        stage.hover(*row, QPoint(30, row->height() / 2));
        const QImage after = test::render(*row->accessory());
        EXPECT_EQ(before == after, !editable) << "editable " << editable;
        stage.leave();
        EXPECT_EQ(test::render(*row->accessory()), before);
    }
}

TEST_F(CollectionRowTest, CountAndTooltip)
{
    struct Case {
        std::optional<qint64> count;
        std::optional<QString> creator;
        QString countText;
        QString tooltip;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, QStringLiteral("0"), QStringLiteral("Sales")},
        {1234, QStringLiteral("Ada"), QStringLiteral("1,234"), QStringLiteral("Sales · Ada")},
        {1000000, QString(), QStringLiteral("1,000,000"), QStringLiteral("Sales · ")},
    };
    for (const auto &c : cases) {
        WorkspaceCollectionRow row({QStringLiteral("Sales"), std::nullopt, c.count, c.creator}, false);
        EXPECT_EQ(row.countText(), c.countText);
        EXPECT_EQ(row.toolTip(), plainRichText(c.tooltip));
    }
    WorkspaceCollectionRow row({QStringLiteral("Sales"), std::nullopt, 3, std::nullopt}, false);
    row.setContent({QStringLiteral("Marketing"), false, 4, std::nullopt});
    EXPECT_EQ(row.item()->title(), QStringLiteral("Marketing"));
    EXPECT_EQ(row.countText(), QStringLiteral("4"));
    EXPECT_FALSE(row.settingsAction()->isEnabled());
}

} // namespace
} // namespace quendel
