// The keyboard keeps its place and its ring follows only the keyboard: the sorting picker of the
// preferences, changed twice with Down while the first change saves, keeps the focus and saves both
// in order; and every control that paints itself shows no ring after a click and one after Tab.

#include "account/accountpopoveractionrow.h"
#include "app/quendelapp.h"
#include "ask/screen/asksuggestionchip.h"
#include "calendar/calendaragendapanel.h"
#include "calendar/calendarpreferenceswitch.h"
#include "collections/collectioneditortile.h"
#include "collections/collectionsortingsettingsview.h"
#include "collections/collectionsuggestionbutton.h"
#include "core/clock.h"
#include "export/exportdestinationbutton.h"
#include "screenshotfolder.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingspreferencespane.h"
#include "settings/settingssidebar.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "shelljourney.h"
#include "standin/demolibrary.h"
#include "standin/demosorting.h"
#include "testsupport.h"
#include "transcripts/readerpane/menurowbutton.h"
#include "ui/design/focusring.h"
#include "ui/design/theme.h"
#include "windowclick.h"
#include "workspaceadmin/workspaceadminprimaryaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace std::chrono_literals;

namespace quendel::test {
namespace {

using nlohmann::json;

constexpr char settingsRoute[] = "/v1/collection-sorting/settings";

class KeyboardFocusJourney : public ShellJourney {
protected:
    void SetUp() override
    {
        // The application's look and keyboard, as the program's start gives them.
        Theme::shared().applyToApplication();
        ShellJourney::SetUp();
        if (HasFatalFailure())
            return;
        sorting = standin::installDemoLibrary(server(), QDateTime::currentDateTimeUtc().addSecs(-120));
    }

    void TearDown() override
    {
        if (SettingsWindow *settings = SettingsWindowController::shared().window())
            settings->close();
        ShellJourney::TearDown();
    }

    /// The review mode the stand-in keeps for the workspace of `request`.
    std::string storedReviewMode(const standin::RecordedRequest &request) const
    {
        const json body = json::parse(sorting->settingsReply(request).body.toStdString());
        return body["settings"].value("auto_sort_review_mode", "");
    }

    std::shared_ptr<standin::DemoSorting> sorting;
};

TEST_F(KeyboardFocusJourney, DownTwiceInTheSortingPickerSavesBothInOrderAndTabGoesOnInThePane)
{
    press(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QuendelSettingsView *view = loadedSettings();
    ASSERT_NE(view, nullptr);
    QListWidget *panes = view->sidebar()->list();
    clickInWindow(panes->viewport(), Qt::LeftButton, {}, panes->visualItemRect(panes->item(1)).center());
    CollectionSortingSettingsView *block = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        block = view->window()->findChild<CollectionSortingSettingsView *>();
        return block && block->isVisible() && block->response().has_value();
    }));
    auto *preferences = view->currentPane()->findChild<SettingsPreferencesPane *>();
    ASSERT_NE(preferences, nullptr);
    QComboBox *review = block->picker(CollectionSortingSettingsView::Picker::Review);
    for (QWidget *parent = review->parentWidget(); parent; parent = parent->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(parent))
            scroll->ensureWidgetVisible(review);
    ASSERT_EQ(review->currentData().toString(), QStringLiteral("manual_only"));

    // The user clicks the picker, puts its list away and walks its choices with Down.
    clickInWindow(review);
    ASSERT_TRUE(waitUntil([&] { return review->view()->isVisible(); }));
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !review->view()->isVisible(); }));
    ASSERT_TRUE(review->hasFocus());
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Down);
    ASSERT_TRUE(block->isSaving()) << "the first change saves";
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Down);
    EXPECT_TRUE(review->hasFocus()) << "saving took the focus to "
                                    << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(review->currentData().toString(), QStringLiteral("never"));

    ASSERT_TRUE(waitUntil([&] { return server().requests("PATCH", settingsRoute).size() >= 2 && !block->isSaving(); }));
    const auto sent = server().requests("PATCH", settingsRoute);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].jsonBody().value("auto_sort_review_mode", ""), "always");
    EXPECT_EQ(sent[1].jsonBody().value("auto_sort_review_mode", ""), "never");
    EXPECT_EQ(storedReviewMode(sent[1]), "never");
    EXPECT_EQ(review->currentData().toString(), QStringLiteral("never"));
    EXPECT_FALSE(block->error().has_value());
    EXPECT_TRUE(review->hasFocus());
    EXPECT_EQ(FocusRing::target(), review) << "the arrows brought the keyboard's ring";

    // Tab goes on to the next control of the pane, not back to the sidebar.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
    QWidget *next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(view->sidebar()->isAncestorOf(next));
    EXPECT_EQ(next, preferences->autoTranslateToggle()) << next->metaObject()->className();
}

/// One control that paints itself, made in a window of its own.
struct PaintedControl {
    const char *name;
    std::function<QWidget *(QWidget *window)> make;
};

void PrintTo(const PaintedControl &control, std::ostream *out)
{
    *out << control.name;
}

/// Every control that paints itself: after a click it looks as it does without the focus, and Tab
/// brings the keyboard's ring to it. Only the focus differs between the pictures compared: the
/// pointer rests on the control in both.
class SelfPaintedRingTest : public ::testing::TestWithParam<PaintedControl> {
protected:
    void SetUp() override
    {
        Theme::shared().applyToApplication();
        window = std::make_unique<QWidget>();
        auto *row = new QHBoxLayout(window.get());
        before = new QPushButton(QStringLiteral("Before"), window.get());
        row->addWidget(before);
        control = GetParam().make(window.get());
        ASSERT_NE(control, nullptr);
        // A control inside a panel (a tab) comes with the panel.
        QWidget *holder = control;
        while (holder->parentWidget() != window.get())
            holder = holder->parentWidget();
        row->addWidget(holder);
        window->resize(640, 160);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        processEventsFor(50ms);
    }

    /// The control as it shows now, its ring included; kept as `name` among the screenshots.
    QImage picture(const char *name)
    {
        processEventsFor(30ms);
        const QImage image = control->grab().toImage();
        image.save(screenshotFolder() + QStringLiteral("/painted-ring-%1-%2.png").arg(QLatin1String(GetParam().name), QLatin1String(name)));
        return image;
    }

    std::unique_ptr<QWidget> window;
    QPushButton *before = nullptr;
    QWidget *control = nullptr;
};

TEST_P(SelfPaintedRingTest, AClickShowsNoRingAndTabShowsOne)
{
    clickInWindow(control);
    EXPECT_EQ(FocusRing::target(), nullptr);
    const QImage clicked = picture("clicked");
    before->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = picture("unfocused");
    EXPECT_TRUE(clicked == unfocused) << "a ring after a click";

    for (int step = 0; step < 8 && !control->hasFocus(); ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(control->hasFocus()) << "Tab never reaches the control";
    EXPECT_EQ(FocusRing::target(), control);
    EXPECT_FALSE(picture("tab") == unfocused) << "no ring after Tab";
}

INSTANTIATE_TEST_SUITE_P(
    Controls, SelfPaintedRingTest,
    ::testing::Values(
        PaintedControl{"agenda-past-tab",
                       [](QWidget *window) -> QWidget * {
                           static ManualClock clock;
                           auto *panel = new CalendarAgendaPanel(clock, window);
                           panel->setMinimumSize(360, 120);
                           // The tab is the control under test; the panel only holds it.
                           return panel->periodTab(QStringLiteral("past"));
                       }},
        PaintedControl{"editor-tile",
                       [](QWidget *window) -> QWidget * {
                           return CollectionEditorTile::icon(QStringLiteral("star"), QStringLiteral("Star"),
                                                             QStringLiteral("star"), window);
                       }},
        PaintedControl{"export-destination",
                       [](QWidget *window) -> QWidget * {
                           return new ExportDestinationButton(TranscriptExportDestination::Markdown, window);
                       }},
        PaintedControl{"suggestion",
                       [](QWidget *window) -> QWidget * {
                           return new CollectionSuggestionButton(QStringLiteral("c-1"), QStringLiteral("Customers"), window);
                       }},
        PaintedControl{"admin-primary-action",
                       [](QWidget *window) -> QWidget * { return new WorkspaceAdminPrimaryAction(QStringLiteral("Invite"), false, window); }},
        PaintedControl{"menu-row",
                       [](QWidget *window) -> QWidget * {
                           return new MenuRowButton(QStringLiteral("Copy link"), Theme::uiFont(13), window);
                       }},
        PaintedControl{"ask-suggestion-chip",
                       [](QWidget *window) -> QWidget * {
                           return new AskSuggestionChip(AskSuggestion{QStringLiteral("Summarize"), QStringLiteral("sparkles"),
                                                                      QStringLiteral("Summarize")},
                                                        window);
                       }},
        PaintedControl{"account-action-row",
                       [](QWidget *window) -> QWidget * {
                           return new AccountPopoverActionRow(QStringLiteral("Settings"), QStringLiteral("gearshape"), false, window);
                       }},
        PaintedControl{"calendar-switch", [](QWidget *window) -> QWidget * { return new CalendarPreferenceSwitch(window); }}),
    [](const ::testing::TestParamInfo<PaintedControl> &info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace quendel::test
