// The signed-in window worked by keyboard and following the desktop's appearance, under Xvfb
// against the stand-in: Tab walks every control once in reading order and rings each, the
// translation menu is worked without the pointer, the desktop's switch to dark repaints the open
// window, and the slim scroll bars and the palette popup are photographed in both schemes.

#include "../recording/hud/hudtestsupport.h"
#include "standin/demooperations.h"
#include "transcripts/chat/promptinputtextview.h"
#include "transcripts/chat/transcriptchatcomposer.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "transcripts/readerpane/readercontentactions.h"
#include "transcripts/readerpane/readerheadercontrols.h"
#include "transcripts/readerpane/readerpane.h"
#include "transcripts/readerpane/toolbarcontrol.h"
#include "transcripts/readerpane/translationmenu.h"
#include "transcripts/readerpane/translationmenurow.h"
#include "ui/design/focusring.h"
#include "ui/design/readingordertabbing.h"
#include "ui/design/theme.h"
#include "ui/navigation/transcripttabitem.h"
#include "ui/navigation/workspacecommandpalette.h"
#include "ui/navigation/workspaceshellstate.h"
#include "ui/navigation/workspacetranscripttabs.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/accountwindowtoolbar.h"
#include "window/commandpalettepresenter.h"
#include "window/transcriptreadercolumn.h"
#include "windowfixture.h"
#include "screenshotfolder.h"
#include "windowclick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

// Works a complete signed-in window through key presses, clicks and a D-Bus signal, and checks
// focus, focus rings and repainting. The fixture serves a demo library, shows and activates the
// window and opens the second transcript, so a test begins with a loaded reader in the light
// scheme. PortalSettings plays the desktop, and its effect is read back from a pixel of the
// window. Theme and focus ring are shared by the whole process, which is why teardown resets the
// scheme. Pictures come from the screen, so popups lying over the window appear in them.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

/// The desktop's settings portal, on a bus connection of its own as the desktop's service would
/// be: announces changes of the colour scheme.
class PortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Qt keeps the connection under the name "portal", and the destructor has to disconnect with
    // that same name.
    PortalSettings() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"))) {}
    // Gives up the service name and the object before dropping Qt's named entry. The connection
    // itself closes once m_bus, the last reference to it here, is destroyed.
    ~PortalSettings() override
    {
        m_bus.unregisterService(portalService);
        m_bus.unregisterObject(portalPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

    // Registers the object before the name, so whoever sees the name appear finds the object
    // already there. ExportAllSignals is what carries an emitted SettingChanged onto the bus.
    // Returns false without a session bus, or when the path or the name cannot be claimed.
    bool publish()
    {
        return m_bus.isConnected() && m_bus.registerObject(portalPath, this, QDBusConnection::ExportAllSignals)
               && m_bus.registerService(portalService);
    }

    // Sends the preference as an unsigned integer inside a D-Bus variant. In the portal's
    // convention 1 prefers dark and 2 prefers light.
    void announceColorScheme(uint preference)
    {
        Q_EMIT SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                              QDBusVariant(QVariant::fromValue(preference)));
    }

Q_SIGNALS:
    // The parameter types fix the D-Bus signature as two strings and a variant, so changing one
    // would stop listeners from matching the signal.
    void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    QDBusConnection m_bus;
};

// Grabs a single pixel at a point in window coordinates. Lightness runs from 0 to 255: white gives
// 255 and is not dark, while a grey of 32 is below 100 and is.
bool isDarkAt(QWidget &window, QPoint point)
{
    return window.grab(QRect(point, QSize(1, 1))).toImage().pixelColor(0, 0).lightness() < 100;
}

// Waits 200 ms for pending repaints to reach the screen, then copies the screen area under the
// window's frame. Window id 0 means the whole screen, so whatever lies over the window is in the
// picture too. A failed ASSERT ends just this helper; the calling test is marked failed but runs
// on.
void saveScreenshot(QWidget &window, const QString &name)
{
    QTest::qWait(200);
    const QRect frame = window.frameGeometry();
    const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(screenshotFolder() + QLatin1Char('/') + name));
}

class KeyboardAppearanceTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
        Theme::shared().applyToApplication();
        Theme::shared().appearance().setColorScheme(ColorScheme::Light);
        library = standin::DemoLibrary::demo(QDateTime::currentDateTimeUtc().addSecs(-120));
        standin::installLibraryRoutes(server, library);
        standin::installOperationRoutes(server, std::make_shared<standin::DemoOperations>(library));
        view = new AccountView(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
        // The window's toolbar (with the reader's translation menu) comes with the recording model.
        recording = models.makeViewModel();
        view->setRecordingModel(recording.get());
        // The view hands its toolbar over by signal and the main window docks it, which lets the
        // tests look up the toolbar and the translation menu from the window.
        QObject::connect(view, &AccountView::toolbarCreated, &window, [this](QToolBar *bar) { window.addToolBar(bar); });
        window.setCentralWidget(view);
        window.resize(1280, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Qt reports no focus widget while none of the application's windows is active, so the
        // focus checks depend on this activation.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        TranscriptListViewModel &list = view->controller()->transcriptsModel();
        ASSERT_TRUE(waitUntil([&] { return !list.transcripts().isEmpty(); }));
        view->controller()->state().setSidebarSelection(
            SidebarSelection{SidebarSelection::Kind::Transcript, list.transcripts()[1].recordId});
        ASSERT_TRUE(waitUntil([&] { return view->controller()->hasLoadedDetail(); }));
        processEventsFor(200ms);
    }

    void TearDown() override
    {
        Theme::shared().appearance().setColorScheme(ColorScheme::Light);
        window.close();
        delete view;
        processEventsFor(50ms);
    }

    HUDModels models;
    // Takes whatever owning pointer makeViewModel returns. The view receives just the raw pointer,
    // so this one has to outlive it.
    decltype(models.makeViewModel()) recording;
    QMainWindow window;
    AccountView *view = nullptr;
};

TEST_F(KeyboardAppearanceTest, TabVisitsEveryControlOnceInReadingOrderEachWithARing)
{
    // This list is the expected order for the whole round. It is taken once, so the set of
    // focusable controls must not change while Tab is being pressed.
    const QList<QWidget *> chain = ReadingOrderTabbing::chain(&window);
    ASSERT_GE(chain.size(), 8);
    // Each control's surroundings before any ring.
    QList<QImage> before;
    for (QWidget *widget : chain) {
        // Position and size in window coordinates, widened by 4 pixels on each side because a ring
        // may lie outside its control: a 100 by 30 control at (10, 20) is grabbed as 108 by 38
        // from (6, 16).
        const QRect place(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        before.append(window.grab(place.adjusted(-4, -4, 4, 4)).toImage());
    }
    // The round starts as a user's does: Tab from the last control comes round to the first.
    chain.last()->setFocus(Qt::OtherFocusReason);
    // Step 0 thus finds the first control focused by a real Tab press, which is what brings up a
    // ring.
    QTest::keyClick(chain.last(), Qt::Key_Tab);
    QList<QWidget *> visited;
    // Each pass checks the current stop and then presses Tab, so after as many passes as there are
    // controls the focus is back on the first.
    for (qsizetype step = 0; step < chain.size(); ++step) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << step;
        visited.append(focused);
        EXPECT_EQ(focused, chain[step]) << step << " " << focused->metaObject()->className();
        // A control inside a rounded container is ringed along the container's edge.
        auto *host = qobject_cast<QWidget *>(focused->property(FocusRing::hostProperty).value<QObject *>());
        // Without a host property the variant is invalid, host becomes null and the control itself
        // must be the ring's target.
        EXPECT_EQ(FocusRing::target(), host ? host : focused) << focused->metaObject()->className();
        processEventsFor(20ms);
        const QRect place(focused->mapTo(&window, QPoint(0, 0)), focused->size());
        // before[step] shows the surroundings of chain[step], so the two pictures belong together
        // as long as the order check above holds.
        EXPECT_NE(window.grab(place.adjusted(-4, -4, 4, 4)).toImage(), before[step])
            << "no ring around " << focused->metaObject()->className() << " " << focused->objectName().toStdString();
        if (step == 3)
            saveScreenshot(window, QStringLiteral("keyboard-focus-ring-light.png"));
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), chain.first()) << "the round starts again";
    // The set drops repeats: if eight stops included one control twice, it would hold seven and
    // the comparison would fail.
    EXPECT_EQ(QSet<QWidget *>(visited.begin(), visited.end()).size(), chain.size()) << "each control once";

    // Reading order: the library's list comes before the reader's composer, the toolbar before both.
    auto *libraryList = view->findChild<LibraryPanelView *>();
    QWidget *composerInput = view->findChild<TranscriptReaderColumn *>()->composer()->input();
    ASSERT_TRUE(chain.contains(libraryList));
    ASSERT_TRUE(chain.contains(composerInput));
    EXPECT_LT(chain.indexOf(libraryList), chain.indexOf(composerInput));
    QToolButton *translate = window.findChild<TranslationMenu *>()->control()->button();
    EXPECT_LT(chain.indexOf(translate), chain.indexOf(libraryList));

    // Shift+Tab walks back; typing after Tab lands in the control that shows the ring.
    composerInput->setFocus(Qt::TabFocusReason);
    QTest::keyClick(composerInput, Qt::Key_Backtab, Qt::ShiftModifier);
    // The index is at least 1 here, because the library list was just shown to come before the
    // composer.
    EXPECT_EQ(QApplication::focusWidget(), chain[chain.indexOf(composerInput) - 1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Stops here if the focus is elsewhere, so the keys below are not typed into another control.
    ASSERT_EQ(QApplication::focusWidget(), composerInput);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
    EXPECT_EQ(view->findChild<TranscriptReaderColumn *>()->composer()->prompt(), QStringLiteral("typed"));

    // Switches the scheme while the ring is still showing, so the picture has the existing ring in
    // its dark colours.
    Theme::shared().appearance().setColorScheme(ColorScheme::Dark);
    saveScreenshot(window, QStringLiteral("keyboard-focus-ring-dark.png"));
}

TEST_F(KeyboardAppearanceTest, TheTabStripAndTheReadingAreaAreNoStopsOfTheirOwn)
{
    auto *tabs = window.findChild<WorkspaceTranscriptTabs *>();
    auto *reader = window.findChild<ReaderPane *>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(reader, nullptr);
    // Once round the window with Tab, from the first tab.
    const QList<QWidget *> chain = ReadingOrderTabbing::chain(&window);
    // Finds the first stop lying inside the strip. The strip itself does not match, since a widget
    // is not its own ancestor.
    const auto first = std::find_if(chain.cbegin(), chain.cend(), [&](QWidget *widget) { return tabs->isAncestorOf(widget); });
    ASSERT_NE(first, chain.cend()) << "no tab is a stop";
    (*first)->setFocus(Qt::TabFocusReason);
    QList<QWidget *> inStrip;
    QList<QWidget *> inReader;
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // The limit of 200 ends the walk even if Tab never comes back to the first tab.
    for (int step = 0; step < 200; ++step) {
        // Counts the strip itself as well as its contents, so that a container taking the focus
        // shows up in the list.
        if (focused == tabs || tabs->isAncestorOf(focused))
            inStrip.append(focused);
        if (focused == reader->scrollArea() || reader->scrollArea()->isAncestorOf(focused))
            inReader.append(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Leaves before the first tab would be added a second time, which keeps the count at one
        // entry per stop.
        if (!inStrip.isEmpty() && focused == inStrip.first())
            break;
    }
    EXPECT_FALSE(inStrip.contains(tabs->scrollArea())) << "the strip's scroll area is a stop";
    const QList<TranscriptTabItem *> items = tabs->findChildren<TranscriptTabItem *>();
    // Hidden tab items cannot take the focus, so just the visible ones are compared with the
    // stops.
    const int shownTabs =
        int(std::count_if(items.cbegin(), items.cend(), [](const TranscriptTabItem *item) { return item->isVisible(); }));
    EXPECT_EQ(inStrip.size(), shownTabs) << "one stop per tab";
    // The reading area: the transcript's rows take the keys and scroll it; its buttons below them are stops of their own.
    EXPECT_FALSE(inReader.contains(reader->scrollArea())) << "the reading area's scroll area is a stop beside its rows";
    const auto rows = std::count_if(inReader.cbegin(), inReader.cend(),
                                    [](QWidget *widget) { return qobject_cast<TranscriptRowDocumentView *>(widget) != nullptr; });
    // One document view is expected as a single stop, so the number of Tab presses does not grow
    // with the length of the transcript.
    EXPECT_EQ(rows, 1);
}

TEST_F(KeyboardAppearanceTest, EveryToolbarControlIsATabStopAndOnlyTheKeyboardShowsARing)
{
    auto *toolbar = window.findChild<AccountWindowToolbar *>();
    ASSERT_NE(toolbar, nullptr);
    const QList<QWidget *> chain = ReadingOrderTabbing::chain(&window);
    QStringList missing;
    // Collects the buttons that Tab does not reach, so one failure names them together. Hidden and
    // disabled buttons are left out because they cannot take the focus.
    for (QAbstractButton *button : toolbar->findChildren<QAbstractButton *>())
        if (button->isVisibleTo(&window) && button->isEnabled() && !chain.contains(button))
            missing << QString::fromLatin1(button->metaObject()->className()) + QLatin1Char(' ') + button->objectName()
                           + QLatin1Char(' ') + button->accessibleName();
    EXPECT_TRUE(missing.isEmpty()) << "not a Tab stop: " << missing.join(QStringLiteral(", ")).toStdString();
    QWidget *toggle = toolbar->findChild<QWidget *>(QStringLiteral("sidebarToggleButton"));
    ASSERT_NE(toggle, nullptr);
    // Asked separately because the loop above would pass over this button if it were hidden or
    // disabled.
    EXPECT_TRUE(chain.contains(toggle)) << "Toggle sidebar is not reached by Tab";

    // A click puts the focus where the user typed without a ring; Tab from there rings the next control.
    QWidget *composerInput = view->findChild<TranscriptReaderColumn *>()->composer()->input();
    clickInWindow(composerInput);
    // The ring can be judged once the click has moved the focus; before that, a missing ring would
    // prove nothing.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == composerInput; }));
    EXPECT_EQ(FocusRing::target(), nullptr) << "a ring after a click";
    QTest::keyClick(composerInput, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), composerInput);
    EXPECT_EQ(FocusRing::target(), QApplication::focusWidget());
    // Back in the composer, one ring along its rounded edge and none around the text box inside.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), composerInput);
    ASSERT_NE(FocusRing::target(), nullptr);
    // The composer's input has the focus while one of its ancestors carries the ring, and that
    // ancestor has a corner radius set for the ring to follow.
    EXPECT_NE(FocusRing::target(), composerInput);
    EXPECT_TRUE(FocusRing::target()->isAncestorOf(composerInput));
    EXPECT_TRUE(FocusRing::target()->property(FocusRing::radiusProperty).isValid());
    clickInWindow(toggle);
    EXPECT_EQ(FocusRing::target(), nullptr) << "a click ends the keyboard's ring";
}

TEST_F(KeyboardAppearanceTest, ALiveSwitchPaintsTheReaderActionsAsAFreshStartInThatScheme)
{
    auto *live = view->findChild<ReaderContentActions *>();
    ASSERT_NE(live, nullptr);
    // Renders the three icons at their button's size in the normal state, so that the lists
    // compare pixel by pixel and hover or disabled looks play no part.
    const auto icons = [](ReaderContentActions &actions) {
        QList<QImage> images;
        for (QToolButton *button : {actions.copyButton(), actions.likeButton(), actions.dislikeButton()})
            images.append(button->icon().pixmap(button->iconSize(), QIcon::Normal).toImage());
        return images;
    };
    // Dark comes first because the fixture starts in light, which makes each pass a real change of
    // scheme.
    for (const ColorScheme scheme : {ColorScheme::Dark, ColorScheme::Light}) {
        Theme::shared().appearance().setColorScheme(scheme);
        processEventsFor(100ms);
        // Built after the switch from the same reader state, so it shows what the live buttons
        // should look like now. It is never shown and goes away at the end of the pass.
        ReaderContentActions fresh(view->controller()->readerState(), view->controller()->toasts());
        const QString name = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_EQ(icons(*live), icons(fresh)) << name.toStdString();
        if (live->isVisible())
            saveScreenshot(window, QStringLiteral("reader-actions-after-switch-%1.png").arg(name));
    }
}

TEST_F(KeyboardAppearanceTest, TheTranslationMenuIsWorkedWithTheKeyboardAlone)
{
    TranslationMenu *menu = window.findChild<TranslationMenu *>();
    QToolButton *globe = menu->control()->button();
    ASSERT_TRUE(waitUntil([&] { return globe->isEnabled(); }));
    globe->setFocus(Qt::TabFocusReason);
    QTest::keyClick(globe, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return menu->popover()->isVisible(); }));
    // Opening the popover has to move the focus into its search field, where the arrow keys below
    // begin.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == menu->searchField(); }));
    // The second row is read by index further down, so at least two must exist.
    ASSERT_GE(menu->rows().size(), 2);
    // From the search to the first row ("Original"), then to the first language.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), menu->rows().first());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), menu->rows()[1]);
    // Kept before Return closes the popover, to compare with the selection afterwards.
    const QString chosen = menu->rows()[1]->text();
    saveScreenshot(*menu->popover(), QStringLiteral("translation-menu-keyboard.png"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(menu->popover()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !server.requests("GET", "/v1/transcript/{id}/translate").isEmpty(); }));
    EXPECT_EQ(view->controller()->state().selectedTranslation(), chosen);

    // Escape closes the popover without a choice.
    globe->setFocus(Qt::TabFocusReason);
    // The translation chosen above may still be loading, and the menu is opened again only once
    // its button is enabled and no longer busy.
    ASSERT_TRUE(waitUntil([&] { return globe->isEnabled() && !menu->control()->isBusy(); }, 20s));
    // Down opens the menu from the button just as Return did above.
    QTest::keyClick(globe, Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return menu->popover()->isVisible(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !menu->popover()->isVisible(); }));
}

TEST_F(KeyboardAppearanceTest, TheDesktopsSwitchToDarkRepaintsTheOpenWindowAndBack)
{
    Theme::shared().appearance().setColorScheme(std::nullopt); // follow the desktop
    PortalSettings portal;
    // Fails when there is no session bus or another process already owns the portal's name.
    ASSERT_TRUE(portal.publish());
    // In a window of 1280 by 800 this is the point (640, 680).
    const QPoint inWindow(window.width() / 2, window.height() - 120);
    // The bus tells the window's connection of the new owner of the portal's name on its next turns.
    processEventsFor(200ms);
    portal.announceColorScheme(2);
    // Establishes light as the starting point, so the dark pixel seen later must come from the
    // next announcement.
    ASSERT_TRUE(waitUntil([&] { return !isDarkAt(window, inWindow); }, 1s));

    portal.announceColorScheme(1);
    EXPECT_TRUE(waitUntil([&] { return isDarkAt(window, inWindow); }, 1s)) << "dark within a second";
    saveScreenshot(window, QStringLiteral("window-dark-from-desktop.png"));
    portal.announceColorScheme(2);
    EXPECT_TRUE(waitUntil([&] { return !isDarkAt(window, inWindow); }, 1s)) << "light again within a second";
}

TEST_F(KeyboardAppearanceTest, SlimScrollBarsAndThePalettePopupInBothSchemes)
{
    auto *libraryList = view->findChild<LibraryPanelView *>();
    QScrollBar *bar = libraryList->verticalScrollBar();
    // A maximum above 0 means the list is longer than its viewport, so there is something to
    // scroll.
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->maximum() > 0; }));
    EXPECT_LE(bar->width(), 12) << "slim";
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        const QString name = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        processEventsFor(100ms);
        // Taken after the scheme has settled and without the pointer on the bar, as the picture
        // the hover check compares against.
        const QImage resting = bar->grab().toImage();
        saveScreenshot(window, QStringLiteral("window-lists-%1.png").arg(name));
        QTest::mouseMove(bar, bar->rect().center());
        ASSERT_TRUE(waitUntil([&] { return bar->underMouse() && bar->grab().toImage() != resting; }))
            << "the bar widens under the pointer";
        saveScreenshot(window, QStringLiteral("window-scrollbar-hover-%1.png").arg(name));
        // Takes the pointer off the bar, so the next pass photographs it at rest again.
        QTest::mouseMove(&window, QPoint(window.width() / 2, 10));

        view->controller()->shellState().openCommandPalette();
        CommandPalettePresenter *presenter = view->palettePresenter();
        // Checked without waiting: opening through the shell state has to create the palette
        // within the call.
        ASSERT_NE(presenter->palette(), nullptr);
        WorkspaceCommandPalette *palette = presenter->palette();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
        EXPECT_TRUE(palette->windowFlags().testFlag(Qt::FramelessWindowHint));
        // A popup window closes on a click outside it, which the dark pass relies on.
        EXPECT_EQ(palette->windowType(), Qt::Popup);
        EXPECT_TRUE(window.frameGeometry().contains(palette->geometry().center())) << "over the main window";
        saveScreenshot(window, QStringLiteral("window-palette-popup-%1.png").arg(name));
        // Each scheme tries one way of closing: Escape in light, a click near the window's lower
        // left corner in dark.
        if (scheme == ColorScheme::Light) {
            QTest::keyClick(palette, Qt::Key_Escape);
        } else {
            // A click outside the popup closes it.
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(20, window.height() - 20));
        }
        EXPECT_TRUE(waitUntil([&] { return presenter->palette() == nullptr; })) << name.toStdString();
        // The flag in the state has to clear along with the popup, so that the next pass opens the
        // palette from a closed state.
        EXPECT_TRUE(waitUntil([&] { return !view->controller()->state().isCommandPalettePresented(); }));
    }
}

} // namespace

#include "keyboardappearance_test.moc"
