// Sheets on an X server with a window manager (openbox) and no compositor: a dialog carrying its
// own heading and close button shows without the window manager's title bar, with rounded corners
// and an edge over whatever its content paints, and stays within its screen however its content
// asks to grow. Screenshots stay in the build folder.

#include "realinput.h"
#include "screenshotfolder.h"
#include "testsupport.h"
#include "ui/design/sheetframe.h"
#include "ui/design/theme.h"
#include "windowmanager.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>

using namespace quendel;
using namespace quendel::test;

namespace {

const QColor windowColour(0, 200, 0);
const QColor sheetColour(250, 250, 250);

/// A plain bright window standing in for the application's main window.
class MainWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), windowColour); }
};

/// A sheet as the application builds one: its own heading and close button.
class HeadedSheet : public QDialog {
public:
    explicit HeadedSheet(QWidget *parent)
        : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Rename"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *heading = new QLabel(QStringLiteral("Rename"), this);
        auto *close = new QToolButton(this);
        close->setText(QStringLiteral("×"));
        layout->addWidget(heading);
        layout->addWidget(close);
        resize(420, 220);
    }
};

QColor screenPixel(QPoint global)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
}

class SheetFrameTest : public WindowManagedTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WindowManagedTest::SetUp());
        window.setGeometry(100, 100, 900, 640);
        window.show();
        // (A loaded machine may take a while to show it.)
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20'000));
    }

    /// Opens `sheet` as the application does and waits until the window manager has placed it.
    static void open(QDialog &sheet)
    {
        sheet.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        processEventsFor(std::chrono::milliseconds(300));
    }

    MainWindow window;
};

TEST_F(SheetFrameTest, ASheetHasNoTitleBarOfTheWindowManagerWhileAPlainDialogHasOne)
{
    HeadedSheet plain(&window);
    open(plain);
    EXPECT_TRUE(waitUntil([&] { return frameOnScreen(plain).top() > 0; }, std::chrono::seconds(10)))
        << "the window manager frames dialogs";
    plain.reject();

    HeadedSheet sheet(&window);
    SheetFrame::attach(sheet);
    open(sheet);
    // Read from the X server: Qt's idea of a frame can be nonsense for a while on a busy machine.
    EXPECT_EQ(frameOnScreen(sheet), QMargins()) << "one title and one close button: the sheet's own";
    EXPECT_TRUE(placedOnScreen(window).contains(placedOnScreen(sheet).center()));
}

TEST_F(SheetFrameTest, CornersAreCutAndTheEdgeIsDrawnOverContentAddedLater)
{
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        HeadedSheet sheet(&window);
        SheetFrame::attach(sheet);
        open(sheet);
        // Content that fills the whole sheet, added after it was framed.
        auto *cover = new QWidget(&sheet);
        cover->setAutoFillBackground(true);
        QPalette colours = cover->palette();
        colours.setColor(QPalette::Window, sheetColour);
        cover->setPalette(colours);
        cover->setGeometry(sheet.rect());
        cover->show();
        processEventsFor(std::chrono::milliseconds(300));

        const QRect shown = sheet.geometry();
        EXPECT_EQ(screenPixel(shown.topLeft()), windowColour) << "the corner shows the window beneath";
        EXPECT_EQ(screenPixel(shown.center()), sheetColour);
        const QColor edge = screenPixel(QPoint(shown.left(), shown.center().y()));
        EXPECT_NE(edge, sheetColour) << "the edge stays above the content";
        EXPECT_NE(edge, windowColour);

        const QString name = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        const QRect around = shown.adjusted(-20, -20, 20, 20);
        EXPECT_TRUE(QGuiApplication::primaryScreen()
                        ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
                        .save(screenshotFolder() + QStringLiteral("/sheet-frame-%1.png").arg(name)));
        sheet.reject();
    }
    Theme::shared().appearance().setColorScheme(std::nullopt);
}

TEST_F(SheetFrameTest, ASheetStaysWithinItsScreenHoweverItsContentAsksToGrow)
{
    // Without a title bar a user cannot move a sheet back: every one of these once ran off the screen.
    const QRect available = window.screen()->availableGeometry();
    struct Case {
        const char *name;
        std::function<void(QDialog &)> beforeShowing;
        std::function<void(QDialog &)> afterShowing;
    };
    const Case cases[] = {
        {"sized past the screen", [&](QDialog &sheet) { sheet.resize(420, available.height() * 2); }, nullptr},
        {"fixed past the screen", [&](QDialog &sheet) { sheet.setFixedSize(available.width() + 300, available.height() + 300); },
         nullptr},
        {"grown once shown", nullptr, [&](QDialog &sheet) { sheet.resize(420, available.height() * 3); }},
        {"moved past the bottom", nullptr, [&](QDialog &sheet) { sheet.move(available.left() + 40, available.bottom() - 50); }},
    };
    for (const Case &each : cases) {
        HeadedSheet sheet(&window);
        SheetFrame::attach(sheet);
        if (each.beforeShowing)
            each.beforeShowing(sheet);
        open(sheet);
        if (each.afterShowing) {
            each.afterShowing(sheet);
            processEventsFor(std::chrono::milliseconds(300));
        }
        EXPECT_TRUE(available.contains(sheet.frameGeometry()))
            << each.name << ": " << sheet.frameGeometry().x() << ',' << sheet.frameGeometry().y() << ' '
            << sheet.frameGeometry().width() << 'x' << sheet.frameGeometry().height();
        sheet.reject();
    }
}

TEST_F(SheetFrameTest, ASheetPlacedLateByABusyWindowManagerOpensItsListBesideItsControl)
{
    RealInput pointer;
    ASSERT_TRUE(pointer.isAvailable());
    // Several rounds: where the busy window manager stopped decided whether Qt kept the sheet's place
    // (about one round in two did not, before the sheet read its place back).
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        HeadedSheet sheet(&window);
        auto *picker = new QComboBox(&sheet);
        picker->addItems({QStringLiteral("Admin"), QStringLiteral("Member"), QStringLiteral("Guest")});
        sheet.layout()->addWidget(picker);
        sheet.setFixedSize(500, 460);
        SheetFrame::attach(sheet);
        windowManager->busyWhile([&] { sheet.open(); }, std::chrono::milliseconds(800));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        processEventsFor(std::chrono::milliseconds(300));
        const QRect placed = placedOnScreen(sheet);
        EXPECT_EQ(sheet.geometry(), placed) << "where the widget believes the sheet";
        EXPECT_EQ(sheet.windowHandle()->geometry(), placed) << "where its window believes it, mapping its popups";
        EXPECT_TRUE(window.frameGeometry().contains(placed.center()));
        const QRect control(placed.topLeft() + picker->mapTo(&sheet, QPoint(0, 0)), picker->size());
        pointer.click(control.center());
        ASSERT_TRUE(waitUntil([&] { return picker->view()->isVisible(); }));
        processEventsFor(std::chrono::milliseconds(100));
        const QRect list = placedOnScreen(*picker->view()->window());
        EXPECT_TRUE(placed.contains(list.topLeft())) << list.x() << ',' << list.y() << " in " << placed.x() << ',' << placed.y();
        EXPECT_TRUE(list.adjusted(-8, -8, 8, 8).intersects(control));
        picker->hidePopup();
        sheet.reject();
    }
}

} // namespace
