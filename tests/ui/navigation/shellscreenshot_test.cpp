// Screenshots of the navigation shell on a real X server: a wide window with both columns
// (1440 × 900) and a narrow one with the rail and the pinned library panel (1000 × 700), light
// and dark. They are kept for review in QUENDEL_SCREENSHOT_DIR (the build folder's "screenshots").

#include "fakesidebarlibrary.h"
#include "testsupport.h"
#include "ui/navigation/navigationcolors.h"
#include "ui/navigation/transcriptinlinetitle.h"
#include "ui/navigation/updatenoticesource.h"
#include "ui/navigation/workspaceiconrail.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspacenavigationlayout.h"
#include "ui/navigation/workspaceshellstate.h"
#include "ui/navigation/workspacesidebarcolumn.h"
#include "ui/navigation/workspacetranscripttabs.h"
#include "ui/navigation/workspaceupdatenoticecard.h"
#include "ui/uitestsupport.h"
#include "screenshotfolder.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>

namespace quendel {
using quendel::test::screenshotFolder;

namespace {

using namespace std::chrono_literals;

// Builds a complete navigation shell from fixed content, once for each pairing of colour scheme
// and window size, and saves a picture of each. DemoShell owns the state objects and gives the
// layout builder functions that create the sidebar, rail and detail from them, so the layout
// depends on what is declared before it. The test sets the scheme before it builds a shell, shows
// it, pins the library panel if the width is compact, lets events run and then grabs the widget.
// One pixel of the grab is compared with a theme colour, so a wrong background fails the test
// instead of just being stored.
class DemoUpdater : public UpdateNoticeSource {
public:
    bool isUpdateNotificationVisible() const override { return true; }
    QString updateNotificationTitle() const override { return QStringLiteral("New update available!"); }
    QString updateNotificationMessage() const override { return QStringLiteral("Click here to install the update"); }
    void installUpdate() override {}
};

/// One main window's shell with demo content.
class DemoShell {
public:
    // The titles are set before the layout exists: FakeSidebarLibrary reads them at the moment
    // makeList() is called, so a list built earlier would stay empty.
    DemoShell()
    {
        library.titles = {QStringLiteral("Ask Quendel"), QStringLiteral("All Transcripts"), QStringLiteral("Favourites"),
                          QStringLiteral("Weekly product sync"), QStringLiteral("Customer interview: Harbour Lane"),
                          QStringLiteral("Design review")};
        WorkspaceNavigationLayout::Builders builders;
        // The builders capture `this`, so a DemoShell must stay where it was constructed for as
        // long as its layout can call them.
        builders.sidebar = [this](bool insidePanel) {
            return new WorkspaceSidebarColumn(state, library, insidePanel, nullptr);
        };
        builders.rail = [this] { return new WorkspaceIconRail(state, nullptr); };
        builders.detail = [this] {
            auto *detail = new QWidget;
            auto *column = new QVBoxLayout(detail);
            column->setContentsMargins(32, 24, 32, 24);
            column->setSpacing(12);
            // The alignment keeps the card at its preferred width on the right; without it the
            // column would stretch the card across.
            column->addWidget(new WorkspaceUpdateNoticeCard(updater), 0, Qt::AlignRight);
            column->addWidget(new TranscriptInlineTitle(QStringLiteral("Weekly product sync"), true, 25, nullptr));
            auto *tabs = new WorkspaceTranscriptTabs;
            tabs->setState({false, false, true,
                            {{QStringLiteral("actions"), QStringLiteral("Action items"), QStringLiteral("checklist"), true, true}}});
            column->addWidget(tabs);
            // Takes up the spare height, which holds the widgets at the top and leaves the lower
            // right corner bare for the pixel probe of the wide picture.
            column->addStretch(1);
            return detail;
        };
        layout = std::make_unique<WorkspaceNavigationLayout>(presentation, ColumnVisibility::All, builders);
    }

    // Members are initialised in declaration order. The presentation takes the clock and the state
    // takes the presentation, so these three must keep this sequence.
    ManualClock clock;
    WorkspaceLibraryPresentation presentation{clock};
    WorkspaceShellState state{presentation};
    test::FakeSidebarLibrary library;
    DemoUpdater updater;
    // Declared last so that it is destroyed first, while the state, library and updater its
    // widgets were given still exist.
    std::unique_ptr<WorkspaceNavigationLayout> layout;
};

class ShellScreenshotTest : public test::ThemeTest {};

TEST_F(ShellScreenshotTest, WideAndNarrowInLightAndDark)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    appearance().setReduceMotion(true);
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance().setColorScheme(scheme);
        const QString schemeName = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        struct Size {
            int width;
            int height;
        };
        for (const Size size : {Size{1440, 900}, Size{1000, 700}}) {
            DemoShell shell;
            shell.layout->resize(size.width, size.height);
            shell.layout->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.layout.get()));
            // Derived from the layout's own threshold, so the pin, the rail check and the probe
            // below follow along if that threshold changes.
            const bool narrow = size.width < WorkspaceNavigationLayout::compactWidthThreshold;
            if (narrow)
                shell.presentation.pin();
            // Comes after the pin, so that the panel and the rail have settled before they are
            // checked and grabbed.
            test::processEventsFor(300ms);
            ASSERT_EQ(shell.layout->isRailShown(), narrow);

            const QImage shot = shell.layout->grab().toImage();
            // Size and scheme are both part of the name, as in shell-1000x700-dark.png, which
            // keeps the four pictures from overwriting each other.
            const QString name = QStringLiteral("shell-%1x%2-%3.png").arg(size.width).arg(size.height).arg(schemeName);
            ASSERT_TRUE(shot.save(screenshotFolder() + QLatin1Char('/') + name)) << name.toStdString();

            // The rail's lower part (narrow) or the detail's empty corner (wide) shows its fill.
            const QColor expected = narrow ? navigationcolors::railBackgroundColor.resolve(scheme)
                                           : navigationcolors::detailBackgroundColor.resolve(scheme);
            // The probe is (32, 350) at 1000 × 700 and (1400, 860) at 1440 × 900. Both points must
            // stay free of icons and text. pixelColor() counts image pixels, which equal widget
            // coordinates only at a device pixel ratio of 1.
            const QPoint probe = narrow ? QPoint(32, size.height / 2) : QPoint(size.width - 40, size.height - 40);
            EXPECT_EQ(shot.pixelColor(probe), expected) << name.toStdString() << " " << test::describe(shot.pixelColor(probe));
            if (narrow) {
                ASSERT_NE(shell.layout->libraryPanel(), nullptr);
                EXPECT_TRUE(shell.layout->libraryPanel()->isVisible());
            }
            // Closes the presentation while the shell is still whole and lets the resulting events
            // run before the shell is destroyed at the end of this pass.
            shell.presentation.close();
            test::processEventsFor(50ms);
        }
    }
}

} // namespace
} // namespace quendel
