// The icon rail and the account button: what each item does, which item shows selected, and
// what the account button says before and after the user has loaded.

#include "ui/account/profileimageview.h"
#include "ui/navigation/workspaceaccountbutton.h"
#include "ui/navigation/workspaceiconrail.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspaceshellstate.h"
#include "ui/shell/workspacerailbutton.h"
#include "testsupport.h"
#include "ui/uitestsupport.h"
#include "ui/design/plaintext.h"

#include <QTest>

namespace quendel {
namespace {

using namespace std::chrono_literals;

// Drives a real icon rail with mouse and hover events and reads the outcome from the two objects
// behind it: the library presentation, which knows whether the panel is open or pinned, and the
// shell state, which holds the sidebar selection, the command palette, the user menu and the
// account user. The presentation runs on a manual clock, so its delayed close happens only after a
// test advances that clock and lets the event loop run. Tests start with an exposed rail and no
// selection, and end by closing the library.
class IconRailTest : public test::ThemeTest {
protected:
    void TearDown() override
    {
        // A cancelled close resumes from the event loop: let it end while the clock still exists.
        library.close();
        test::processEventsFor(std::chrono::milliseconds(10));
        ThemeTest::TearDown();
    }

    void SetUp() override
    {
        ThemeTest::SetUp();
        state.setSidebarSelection(std::nullopt);
        rail.resize(64, 600);
        rail.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&rail));
    }

    void send(QWidget *widget, QEvent::Type type)
    {
        // A QEnterEvent carries positions that enterEvent() handlers may read, so Enter cannot be
        // sent as a plain QEvent. sendEvent() delivers synchronously, so callers can check the
        // result at once.
        if (type == QEvent::Enter) {
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QCoreApplication::sendEvent(widget, &enter);
        } else {
            QEvent leave(type);
            QCoreApplication::sendEvent(widget, &leave);
        }
    }

    // The order is a lifetime rule: each member is built from the one above it, and destruction in
    // reverse removes the user before what it uses.
    ManualClock clock;
    WorkspaceLibraryPresentation library{clock};
    WorkspaceShellState state{library};
    WorkspaceIconRail rail{state, {}};
};

TEST_F(IconRailTest, SearchAndAskCloseThePanelFirstWhetherPinnedOrNot)
{
    for (const bool pinned : {true, false}) {
        for (WorkspaceRailButton *button : {rail.searchButton(), rail.askButton()}) {
            state.setCommandPalettePresented(false);
            state.setSidebarSelection(std::nullopt);
            // The first round opens the panel by pinning, the second by hover alone; a click has
            // to close it in both cases.
            pinned ? library.pin() : library.setTriggerHovered(true);
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_FALSE(library.isPresented()) << button->title().toStdString();
        }
        // Ask was the last button clicked in the inner loop, after the selection had been cleared,
        // so it must be selected now.
        EXPECT_TRUE(state.isAskSelected());
        state.setSidebarSelection(std::nullopt);
        // The loop dismissed the palette again before clicking Ask, so Search gets a fresh click,
        // this time with the panel already closed.
        QTest::mouseClick(rail.searchButton(), Qt::LeftButton);
        EXPECT_TRUE(state.isCommandPalettePresented());
    }
}

TEST_F(IconRailTest, LibraryItemRevealsOnHoverPinsOnClickAndClosesWhenPinned)
{
    send(rail.libraryButton(), QEvent::Enter);
    EXPECT_TRUE(library.isPresented());
    EXPECT_TRUE(rail.libraryButton()->isSelected());
    // The panel is open by hover only, so this click pins it. The second click finds it pinned and
    // closes it.
    QTest::mouseClick(rail.libraryButton(), Qt::LeftButton);
    EXPECT_TRUE(library.isPinned());
    QTest::mouseClick(rail.libraryButton(), Qt::LeftButton);
    EXPECT_FALSE(library.isPresented());
    EXPECT_FALSE(rail.libraryButton()->isSelected());

    // Leaving the item closes an unpinned panel a quarter second later.
    send(rail.libraryButton(), QEvent::Enter);
    send(rail.libraryButton(), QEvent::Leave);
    clock.advance(250ms);
    test::processEventsFor(20ms);
    EXPECT_FALSE(library.isPresented());
    EXPECT_EQ(rail.libraryButton()->accessibleDescription(),
              QStringLiteral("Hover to browse transcripts and collections, or click to keep the library open."));
}

TEST_F(IconRailTest, OnlyAskAndAnOpenLibraryShowSelected)
{
    EXPECT_FALSE(rail.askButton()->isSelected());
    EXPECT_FALSE(rail.searchButton()->isSelected());
    // Some other sidebar entry being selected must not light up Ask.
    state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Favourites, {}});
    EXPECT_FALSE(rail.askButton()->isSelected());
    state.setSidebarSelection(SidebarSelection::ask());
    EXPECT_TRUE(rail.askButton()->isSelected());
    EXPECT_TRUE(rail.askButton()->isAI());
    EXPECT_FALSE(rail.libraryButton()->isSelected());
}

TEST_F(IconRailTest, AccountButtonNamesTheUserAndTogglesTheMenu)
{
    WorkspaceAccountButton *account = rail.accountButton();
    EXPECT_EQ(account->toolTip(), plainRichText(QStringLiteral("Account")));
    EXPECT_EQ(account->accessibleName(), QStringLiteral("Account"));
    EXPECT_EQ(account->picture()->initials(), QStringLiteral("?"));

    UserProfile nameless;
    nameless.email = QStringLiteral("ada@example.com");
    state.setAccountUser(nameless);
    EXPECT_EQ(account->toolTip(), plainRichText(QStringLiteral("ada@example.com")));
    EXPECT_EQ(account->picture()->initials(), QStringLiteral("AD"));

    UserProfile named = nameless;
    named.firstName = QStringLiteral("Ada");
    named.lastName = QStringLiteral("Lovelace");
    state.setAccountUser(named);
    EXPECT_EQ(account->accessibleName(), QStringLiteral("Ada Lovelace"));

    QTest::mouseClick(account, Qt::LeftButton, {}, QPoint(22, 22));
    EXPECT_TRUE(state.isUserMenuPresented());
    // The corner lies inside the widget's rectangle, yet it must not toggle. If it did, the menu
    // would close here and the last click would open it again.
    QTest::mouseClick(account, Qt::LeftButton, {}, QPoint(1, 1)); // outside the circle
    EXPECT_TRUE(state.isUserMenuPresented());
    QTest::mouseClick(account, Qt::LeftButton, {}, QPoint(22, 22));
    EXPECT_FALSE(state.isUserMenuPresented());
}

} // namespace
} // namespace quendel
