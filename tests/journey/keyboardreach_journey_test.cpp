// Where the keyboard goes, the user sees it and it acts there. Each popover of the main window,
// opened with a click while the pointer rests on one of its rows, is walked with Down and Tab:
// after each key the focused row shows the keyboard's ring (read from the pixels), the row under
// the pointer gives up its mark, and Return acts on the row that shows the ring. Tab through a
// scrolled settings pane keeps each focused control inside the view. The ring stands out from
// controls filled with the accent. Escape from a sheet gives the focus back to its opener.

#include "shelljourney.h"
#include "workspaceadminjourney.h"

#include "app/quendelapp.h"
#include "account/workspaceswitcherview.h"
#include "calendar/calendartoolbarbutton.h"
#include "calendar/calendarpreferenceswitch.h"
#include "calendar/calendartoolbarpopover.h"
#include "colourcontrast.h"
#include "export/transcriptexportsheet.h"
#include "screenshotfolder.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingspane.h"
#include "settings/settingssidebar.h"
#include "testsupport.h"
#include "transcripts/readerpane/toolbarcontrol.h"
#include "transcripts/readerpane/translationmenu.h"
#include "ui/design/focusring.h"
#include "ui/design/palette.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceactionbutton.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "transcripts/librarypanel/librarypaneldelegate.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "windowclick.h"
#include "windowmanager.h"
#include "workspaceadmin/workspaceadminprimaryaction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace std::chrono_literals;

namespace quendel::test {
namespace {

/// Whether two colours differ by no more than a little antialiasing.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 24;
}

/// Whether `widget` shows the keyboard's ring in its pixels: the accent along its top edge with the
/// colour drawn on the accent inside it.
bool showsRing(QWidget *widget)
{
    const QImage picture = widget->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    const int x = int(picture.width() / 2);
    const Theme &theme = Theme::shared();
    return near(picture.pixelColor(x, int(1 * ratio)), theme.color(palette::workspaceAccentColor))
        && near(picture.pixelColor(x, int(3 * ratio)), theme.color(palette::primaryButtonLabelColor));
}

class KeyboardReachJourney;

/// One popover: how the pointer opens it, handing it to `walk` while it shows (a menu runs its own
/// loop from inside the click).
struct Popover {
    const char *name;
    std::function<void(KeyboardReachJourney &, const std::function<void(QWidget *)> &walk)> open;
};

void PrintTo(const Popover &popover, std::ostream *out)
{
    *out << popover.name;
}

class KeyboardReachJourney : public ShellJourney, public ::testing::WithParamInterface<Popover> {
protected:
    void SetUp() override
    {
        Theme::shared().applyToApplication();
        ShellJourney::SetUp();
    }

public:
    QWidget *named(const QString &name) const { return visibleWidget(name); }
    QWidget *window() const { return mainWindow(); }
    void openTranscript() { openFirstTranscript(); }

    /// Clicks `opener` and hands the popup that opens to `walk`.
    static void openPopup(QWidget *opener, const std::function<void(QWidget *)> &walk)
    {
        ASSERT_NE(opener, nullptr);
        ASSERT_TRUE(waitUntil([&] { return opener->isVisible() && opener->isEnabled(); }));
        clickInWindow(opener);
        QWidget *popup = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (popup = QApplication::activePopupWidget()) && popup->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        walk(popup);
    }
};

/// Presses Tab up to `presses` times in the focused window; after each press whose focus lies in a
/// scroll area, expects it whole inside that area's view. Returns how many presses landed in one.
int tabExpectingEachFocusInView(int presses)
{
    int inArea = 0;
    for (int step = 0; step < presses; ++step) {
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return inArea;
        bool counted = false;
        for (QWidget *ancestor = focus->parentWidget(); ancestor && !ancestor->isWindow(); ancestor = ancestor->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(ancestor);
            if (!area || !area->viewport()->isAncestorOf(focus))
                continue;
            counted = true;
            const QRect shown(focus->mapTo(area->viewport(), QPoint(0, 0)), focus->size());
            EXPECT_TRUE(area->viewport()->rect().contains(shown))
                << "step " << step << ": " << focus->metaObject()->className() << " \"" << focus->accessibleName().toStdString()
                << "\" at " << shown.y() << " in a view " << area->viewport()->height() << " px high";
        }
        inArea += counted ? 1 : 0;
    }
    return inArea;
}

/// The buttons of `popup` a pointer can rest on (those it shows whole), in their order down it.
QList<QAbstractButton *> rowsOf(QWidget *popup)
{
    QList<QAbstractButton *> rows;
    for (QAbstractButton *button : popup->findChildren<QAbstractButton *>())
        if (button->isVisible() && button->isEnabled() && button->focusPolicy() & Qt::TabFocus
            && popup->rect().contains(QRect(button->mapTo(popup, QPoint(0, 0)), button->size())))
            rows << button;
    std::sort(rows.begin(), rows.end(), [popup](QWidget *a, QWidget *b) {
        return a->mapTo(popup, QPoint(0, 0)).y() < b->mapTo(popup, QPoint(0, 0)).y();
    });
    return rows;
}

TEST_P(KeyboardReachJourney, DownAndTabRingTheFocusedRowAndReturnActsOnIt)
{
    bool walked = false;
    GetParam().open(*this, [&](QWidget *popup) {
        walked = true;
        auto *menu = qobject_cast<QMenu *>(popup);
        const QList<QAbstractButton *> rows = rowsOf(popup);
        ASSERT_TRUE(menu || rows.size() >= 2) << "rows of " << popup->metaObject()->className();
        // The pointer rests on the last of its rows (the kind of button it shows most of), as
        // after moving down the popover to read it.
        QAbstractButton *hovered = nullptr;
        if (!menu) {
            const auto kind = [](const QWidget *row) { return QByteArray(row->metaObject()->className()); };
            const auto sameKind = [&](const QWidget *row) {
                return std::count_if(rows.cbegin(), rows.cend(), [&](const QWidget *other) { return kind(other) == kind(row); });
            };
            hovered = *std::max_element(rows.crbegin(), rows.crend(), [&](const QWidget *a, const QWidget *b) {
                return sameKind(a) < sameKind(b);
            });
        }
        QImage unmarked;
        if (hovered) {
            unmarked = hovered->grab().toImage();
            QTest::mouseMove(popup->windowHandle(), hovered->mapTo(popup, hovered->rect().center()));
            processEventsFor(50ms);
        }
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Tab, Qt::Key_Down}) {
            QTest::keyClick(popup->windowHandle(), key);
            processEventsFor(50ms);
            if (menu) {
                // A menu marks its current row itself.
                ASSERT_NE(menu->activeAction(), nullptr) << "no current row after a key";
                continue;
            }
            QWidget *focus = QApplication::focusWidget();
            ASSERT_TRUE(focus && popup->isAncestorOf(focus)) << "the keys left the popover";
            ASSERT_NE(FocusRing::target(), nullptr) << "no ring after " << QTest::toString(key);
            EXPECT_TRUE(showsRing(FocusRing::target())) << "no ring in the pixels around " << focus->metaObject()->className();
            if (hovered != focus && !hovered->isAncestorOf(focus)) {
                EXPECT_TRUE(hovered->grab().toImage() == unmarked) << "the pointer's row is marked beside the focused one: "
                                                               << hovered->metaObject()->className() << " "
                                                               << hovered->accessibleName().toStdString();
            }
        }
        popup->grab().save(screenshotFolder() + QStringLiteral("/popover-keys-%1.png").arg(QLatin1String(GetParam().name)));

        if (menu) {
            QAction *current = menu->activeAction();
            QSignalSpy chosen(menu, &QMenu::triggered);
            QTest::keyClick(popup->windowHandle(), Qt::Key_Return);
            if (!current->menu()) {
                ASSERT_EQ(chosen.size(), 1);
                EXPECT_EQ(chosen.first().first().value<QAction *>(), current);
            }
            return;
        }
        auto *ringed = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        ASSERT_NE(ringed, nullptr) << "the ring is on no row";
        QSignalSpy pressed(ringed, &QAbstractButton::clicked);
        QList<QSignalSpy *> others;
        for (QAbstractButton *row : rows)
            if (row != ringed)
                others << new QSignalSpy(row, &QAbstractButton::clicked);
        QTest::keyClick(popup->windowHandle(), Qt::Key_Return);
        EXPECT_EQ(pressed.size(), 1) << "Return does not act on " << ringed->accessibleName().toStdString();
        for (QSignalSpy *other : others) {
            EXPECT_TRUE(other->isEmpty()) << "Return acted on a row without the ring";
            delete other;
        }
    });
    EXPECT_TRUE(walked);
}

INSTANTIATE_TEST_SUITE_P(
    Popovers, KeyboardReachJourney,
    ::testing::Values(
        Popover{"account-menu",
                [](KeyboardReachJourney &j, const std::function<void(QWidget *)> &walk) {
                    KeyboardReachJourney::openPopup(j.named(QStringLiteral("accountButton")), walk);
                }},
        Popover{"workspace-switcher",
                [](KeyboardReachJourney &j, const std::function<void(QWidget *)> &walk) {
                    KeyboardReachJourney::openPopup(j.named(QStringLiteral("sidebarWorkspaceSwitcher")), walk);
                }},
        Popover{"calendar",
                [](KeyboardReachJourney &j, const std::function<void(QWidget *)> &walk) {
                    CalendarToolbarButton *button = nullptr;
                    ASSERT_TRUE(waitUntil([&] {
                        return (button = j.window()->findChild<CalendarToolbarButton *>()) && button->isVisible()
                            && !button->title().isEmpty();
                    }, 20s));
                    KeyboardReachJourney::openPopup(button, walk);
                }},
        Popover{"translation-menu",
                [](KeyboardReachJourney &j, const std::function<void(QWidget *)> &walk) {
                    ASSERT_NO_FATAL_FAILURE(j.openTranscript());
                    TranslationMenu *menu = nullptr;
                    ASSERT_TRUE(waitUntil([&] {
                        for (TranslationMenu *each : j.window()->findChildren<TranslationMenu *>())
                            if (each->isVisible() && each->control()->button()->isEnabled())
                                menu = each;
                        return menu != nullptr;
                    }));
                    KeyboardReachJourney::openPopup(menu->control()->button(), walk);
                }},
        Popover{"reader-more-menu",
                [](KeyboardReachJourney &j, const std::function<void(QWidget *)> &walk) {
                    ASSERT_NO_FATAL_FAILURE(j.openTranscript());
                    ASSERT_TRUE(clickOpeningMenu(j.named(QStringLiteral("HeaderMoreButton")), [&](QMenu *menu) {
                        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
                        walk(menu);
                    }));
                }}),
    [](const ::testing::TestParamInfo<Popover> &info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });


TEST_F(KeyboardReachJourney, TabThroughAScrolledSettingsPaneKeepsEachFocusedControlInView)
{
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    QListWidget *panes = view->sidebar()->list();
    clickInWindow(panes->viewport(), Qt::LeftButton, {}, panes->visualItemRect(panes->item(1)).center());
    SettingsPane *pane = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget *current = view->currentPane();
        pane = qobject_cast<SettingsPane *>(current);
        if (!pane && current)
            pane = current->findChild<SettingsPane *>();
        return pane && pane->isVisible();
    }));
    // A window low enough that the pane scrolls, as on a small screen.
    view->window()->resize(view->window()->width(), 420);
    ASSERT_TRUE(waitUntil([&] { return pane->verticalScrollBar()->maximum() > 200; })) << "the preferences pane scrolls";
    // The user scrolls to the end, then walks on from the sidebar with Tab.
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
    processEventsFor(50ms);
    const int inPane = tabExpectingEachFocusInView(30);
    EXPECT_GE(inPane, 2) << "Tab reaches the pane";
}

class AuditKeyboardJourney : public WorkspaceAdminJourney {};

TEST_F(AuditKeyboardJourney, TabOnAScrolledAuditHistoryKeepsEachFocusedControlInView)
{
    ASSERT_NE(openWorkspacesPane(), nullptr);
    openPage(demoResearchUuid, QStringLiteral("Audit History"));
    QWidget *older = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (older = visibleWidget(QStringLiteral("workspace-action-load-older-events"))); }));
    // The user reads down to the end of the events, then goes on with Tab.
    scrollIntoView(older);
    QScrollArea *page = nullptr;
    for (QWidget *ancestor = older->parentWidget(); ancestor && !page; ancestor = ancestor->parentWidget())
        page = qobject_cast<QScrollArea *>(ancestor);
    ASSERT_NE(page, nullptr);
    if (QWidget *window = page->window(); page->verticalScrollBar()->maximum() == 0)
        window->resize(window->width(), 480);
    ASSERT_TRUE(waitUntil([&] { return page->verticalScrollBar()->maximum() > 0; })) << "the page scrolls";
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    processEventsFor(50ms);
    page->window()->activateWindow();
    EXPECT_GE(tabExpectingEachFocusInView(12), 1) << "Tab reaches the page";
}

/// One control filled with the accent, made in a window of its own.
struct AccentControl {
    const char *name;
    std::function<QWidget *(QWidget *window)> make;
};

void PrintTo(const AccentControl &control, std::ostream *out)
{
    *out << control.name;
}

/// The keyboard's ring on a control filled with the accent: where it lies (the pixels Tab
/// changes along the top edge) it reaches 3:1 against what the control shows there without it.
class AccentRingTest : public ::testing::TestWithParam<AccentControl> {};

TEST_P(AccentRingTest, TheRingStandsOutFromTheAccentFill)
{
    Theme::shared().applyToApplication();
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *before = new QPushButton(QStringLiteral("Before"), &window);
        row->addWidget(before);
        QWidget *control = GetParam().make(&window);
        row->addWidget(control);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        clickInWindow(before);
        processEventsFor(50ms);
        const QImage unfocused = control->grab().toImage();
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus());
        ASSERT_EQ(FocusRing::target(), control);
        processEventsFor(30ms);
        const QImage focused = control->grab().toImage();
        focused.save(screenshotFolder() + QStringLiteral("/accent-ring-%1-%2.png")
                                              .arg(QLatin1String(GetParam().name), scheme == ColorScheme::Dark ? QStringLiteral("dark")
                                                                                                                : QStringLiteral("light")));
        const qreal ratio = focused.devicePixelRatio();
        const int x = focused.width() / 3;
        double strongest = 1;
        for (int y = 0; y < int(5 * ratio); ++y)
            strongest = std::max(strongest, contrastRatio(focused.pixelColor(x, y), unfocused.pixelColor(x, y)));
        EXPECT_GE(strongest, 3.0) << (scheme == ColorScheme::Dark ? "dark" : "light");
    }
    Theme::shared().appearance().setColorScheme(ColorScheme::Light);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, AccentRingTest,
    ::testing::Values(
        AccentControl{"admin-primary-action",
                      [](QWidget *window) -> QWidget * {
                          return new WorkspaceAdminPrimaryAction(QStringLiteral("Switch to This Workspace"), false, window);
                      }},
        AccentControl{"primary-action-button",
                      [](QWidget *window) -> QWidget * {
                          return new WorkspaceActionButton(QStringLiteral("Add to collections"), true, window);
                      }},
        AccentControl{"switched-on-calendar-toggle",
                      [](QWidget *window) -> QWidget * {
                          auto *toggle = new CalendarPreferenceSwitch(window);
                          toggle->setChecked(true);
                          return toggle;
                      }}),
    [](const ::testing::TestParamInfo<AccentControl> &info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(KeyboardReachJourney, UnderAWindowManagerEscapeFromASheetGivesTheFocusBackToTheControlThatOpenedIt)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "needs an X server (journey_window_manager)";
    // The window manager gives the window its turn back when a sheet closes, as on a desktop.
    WindowManager windowManager;
    ASSERT_TRUE(windowManager.isRunning()) << "openbox missing (scripts/setup installs it)";
    mainWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow()));
    ASSERT_NO_FATAL_FAILURE(openTranscript());
    const struct {
        const char *name;
        std::function<QWidget *(KeyboardReachJourney &)> opener;
        std::function<void(QWidget *opener)> open;
    } sheets[] = {
        {"Share", [](KeyboardReachJourney &j) { return j.named(QStringLiteral("HeaderShareButton")); },
         [](QWidget *opener) { clickInWindow(opener); }},
        {"Create Collection",
         [](KeyboardReachJourney &j) -> QWidget * { return j.window()->findChild<LibraryPanelView *>(); },
         [](QWidget *opener) {
             auto *rows = static_cast<LibraryPanelView *>(opener);
             auto *model = static_cast<LibraryPanelModel *>(rows->model());
             const QRect plus = LibraryPanelDelegate::createButtonRect(
                 rows->visualRect(model->index(model->rowOf(LibraryPanelItemKind::CollectionsHeading))));
             clickInWindow(rows->viewport(), Qt::LeftButton, {}, plus.center());
         }},
    };
    for (const auto &each : sheets) {
        SCOPED_TRACE(each.name);
        QWidget *opener = each.opener(*this);
        ASSERT_NE(opener, nullptr);
        each.open(opener);
        QWidget *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = QApplication::activeModalWidget();
            if (!sheet)
                sheet = QApplication::activeWindow() != mainWindow() ? QApplication::activeWindow() : nullptr;
            return sheet && sheet->isVisible() && QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget());
        }, 20s));
        QPointer<QWidget> watched = sheet;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !watched || !watched->isVisible(); }));
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == opener; }, 20s))
            << "the focus went to " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        EXPECT_EQ(FocusRing::target(), opener) << "Tab was used: the ring shows where the focus returned";
        mainWindow()->grab().save(screenshotFolder() + QStringLiteral("/sheet-focus-return-%1.png")
                                                           .arg(QString::fromLatin1(each.name).replace(u' ', u'-')));
    }
}

} // namespace
} // namespace quendel::test
