#include "account/workspaceswitcherrow.h"
#include "account/workspaceswitcherview.h"
#include "api/apiclient.h"
#include "session/support/sessionfixture.h"
#include "session/workspacestore.h"
#include "standin/gate.h"
#include "ui/design/plaintext.h"
#include "ui/design/theme.h"

#include <QTextDocumentFragment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

nlohmann::json workspaceJson(const char *uuid, const char *type, const char *name)
{
    return {{"uuid", uuid}, {"type", type}, {"name", name}};
}

class WorkspaceSwitcherViewTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        signInByRefresh();
        client = std::make_unique<APIClient>(manager(), server.serviceHosts());
        settings = std::make_unique<QSettings>(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        store = std::make_unique<WorkspaceStore>(*client, *settings);
        client->setWorkspaceContext(store.get());
        // Records the pane stored at the moment the settings are asked to open, so a test can tell
        // that the pane was written before the callback ran.
        switcher = std::make_unique<WorkspaceSwitcherView>(*store, *settings, [this] {
            settingsOpened.append(settings->value(QStringLiteral("settings.selectedPane")).toString());
        }, false);
        switcher->show();
    }

    void TearDown() override
    {
        // The reverse of the building order: the switcher goes before the store it shows, the
        // store before its client, and all of them before the session below.
        switcher.reset();
        store.reset();
        client.reset();
        SessionFixture::TearDown();
    }

    /// The colour of the icon's fully drawn pixels.
    static QColor inkOf(const QIcon &icon)
    {
        // ARGB32 is not premultiplied, so a pixel holds its true colour. Smoothed edge pixels have
        // an alpha below 255 and are skipped, and the last opaque one found is returned; with
        // none, the colour stays invalid.
        const QImage image = icon.pixmap(QSize(20, 20)).toImage().convertToFormat(QImage::Format_ARGB32);
        QColor ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    ink = QColor::fromRgb(image.pixel(x, y));
        return ink;
    }

    // Waits for the forced refresh, so the store and the switcher have the new list when it
    // returns.
    void serve(const nlohmann::json &list)
    {
        server.on("GET", "/v1/workspaces", Reply::json(200, {{"workspaces", list}}));
        await(store->refresh(true));
    }

    // Looked up afresh on each call, so no row pointer is kept from an earlier popover. It
    // dereferences popover(), so call it only while the popover is open.
    QList<WorkspaceSwitcherRow *> rows() const { return switcher->popover()->findChildren<WorkspaceSwitcherRow *>(); }

    // Declared before the settings and so destroyed after them, since their file lies in this
    // folder.
    QTemporaryDir directory;
    std::unique_ptr<APIClient> client;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<WorkspaceStore> store;
    std::unique_ptr<WorkspaceSwitcherView> switcher;
    QStringList settingsOpened;
};

TEST_F(WorkspaceSwitcherViewTest, AnEmptyListDisablesTheSwitcherAndNamesThePersonalWorkspace)
{
    EXPECT_FALSE(switcher->isEnabled());
    EXPECT_EQ(switcher->text(), QStringLiteral("Personal Workspace"));
    // The tooltip is set as rich text, so the expected plain text goes through the same
    // conversion.
    EXPECT_EQ(switcher->toolTip(), plainRichText(QStringLiteral("Current workspace: Personal Workspace\n"
                                                                "Choose where Quendel reads and saves content.")));
    switcher->togglePopover();
    EXPECT_FALSE(switcher->isPopoverPresented());
}

TEST_F(WorkspaceSwitcherViewTest, TheIconTakesTheColourOfTheSchemeSwitchedTo)
{
    AppearanceProvider &appearance = Theme::shared().appearance();
    // Dark comes twice so that both changes, dark to light and light to dark, happen on the same
    // switcher, whichever scheme was active before.
    for (const ColorScheme scheme : {ColorScheme::Dark, ColorScheme::Light, ColorScheme::Dark}) {
        appearance.setColorScheme(scheme);
        const QColor expected = Theme::shared().color(palette::workspaceSecondaryTextColor);
        // Compared as 8-bit channels, the precision at which the pixel was read.
        EXPECT_EQ(inkOf(switcher->icon()).rgb(), expected.rgb()) << (scheme == ColorScheme::Dark ? "dark" : "light");
    }
    // Drops the override, as the appearance is shared with the tests that follow.
    appearance.setColorScheme(std::nullopt);
}

TEST_F(WorkspaceSwitcherViewTest, ListsInOrderTicksTheSelectedAndSelectsOnClick)
{
    // Sent out of order on purpose: the personal workspace is second here but must be listed
    // first, and Team 9 must move ahead of Team 10.
    serve(nlohmann::json::array({workspaceJson("o-10", "organization", "Team 10"),
                                 workspaceJson("p-1", "personal", "Zeta"),
                                 workspaceJson("o-9", "organization", "Team 9")}));
    ASSERT_TRUE(switcher->isEnabled());
    // Only the start is compared, since the text may go on after the name.
    EXPECT_TRUE(switcher->text().startsWith(QStringLiteral("Zeta")));

    QTest::mouseClick(switcher.get(), Qt::LeftButton);
    ASSERT_TRUE(switcher->isPopoverPresented());
    // Three rows give 216, well under the upper bound of 360, so the height still follows the
    // list.
    EXPECT_EQ(switcher->popover()->height(), 3 * 38 + 102);
    QStringList names;
    for (WorkspaceSwitcherRow *row : rows())
        names.append(row->text() + (row->isChecked() ? QStringLiteral(" ✓") : QString()));
    EXPECT_EQ(names, (QStringList{QStringLiteral("Zeta ✓"), QStringLiteral("Team 9"), QStringLiteral("Team 10")}));

    // Row 1 counts in the sorted order, so it is Team 9, although the service sent that workspace
    // last.
    QTest::mouseClick(rows().value(1), Qt::LeftButton);
    EXPECT_FALSE(switcher->isPopoverPresented());
    EXPECT_EQ(store->selectedWorkspaceID(), QStringLiteral("o-9"));
    EXPECT_TRUE(switcher->text().startsWith(QStringLiteral("Team 9")));
}

TEST_F(WorkspaceSwitcherViewTest, ARecordingOrALoadClosesThePopoverAndDisablesTheSwitcher)
{
    serve(nlohmann::json::array({workspaceJson("p-1", "personal", "Me")}));
    switcher->togglePopover();
    ASSERT_TRUE(switcher->isPopoverPresented());

    switcher->setSelectionDisabled(true);
    EXPECT_FALSE(switcher->isPopoverPresented());
    EXPECT_FALSE(switcher->isEnabled());
    // Turns the rich text back into plain text, so that the line break before the last sentence
    // can be checked as a newline.
    EXPECT_TRUE(QTextDocumentFragment::fromHtml(switcher->toolTip())
                    .toPlainText()
                    .endsWith(QStringLiteral("\nFinish the current recording before switching workspaces.")))
        << switcher->toolTip().toStdString();
    switcher->setSelectionDisabled(false);
    ASSERT_TRUE(switcher->isEnabled());

    auto gate = std::make_shared<Gate>();
    // The same list again, but held, so that the only change the switcher sees is that a load is
    // running.
    server.on("GET", "/v1/workspaces",
              Reply::json(200, {{"workspaces", nlohmann::json::array({workspaceJson("p-1", "personal", "Me")})}}).heldBy(gate));
    switcher->togglePopover();
    ASSERT_TRUE(switcher->isPopoverPresented());
    // Kept and not awaited: awaiting it now would block on the held reply, and the checks below
    // need the load still running.
    auto loading = store->refresh(true);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_FALSE(switcher->isPopoverPresented());
    EXPECT_FALSE(switcher->isEnabled());
    gate->release();
    await(std::move(loading));
    EXPECT_TRUE(switcher->isEnabled());
}

TEST_F(WorkspaceSwitcherViewTest, ManageWorkspacesWritesThePaneClosesAndOpensTheSettings)
{
    serve(nlohmann::json::array({workspaceJson("p-1", "personal", "Me")}));
    switcher->togglePopover();
    auto *manage = switcher->popover()->findChild<QPushButton *>(QStringLiteral("manage-workspaces"));
    ASSERT_TRUE(manage);

    QTest::mouseClick(manage, Qt::LeftButton);

    EXPECT_FALSE(switcher->isPopoverPresented());
    // The list has exactly one entry, so the callback ran once, and "workspace" was already stored
    // when it did.
    EXPECT_EQ(settingsOpened, QStringList{QStringLiteral("workspace")});
}

} // namespace
