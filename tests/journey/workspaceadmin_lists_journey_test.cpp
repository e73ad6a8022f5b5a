// Administration pages whose lists the service sends whole, at 100,000 entries each: every page
// shows its first rows while the window keeps answering, "Show More" adds the next ones, and the
// audit history filters by an actor without the whole member list.

#include "workspaceadminjourney.h"

#include "app/quendelapp.h"
#include "eventloopwatch.h"
#include "standin/demoadministration.h"
#include "testsupport.h"
#include "windowclick.h"
#include "workspaceadmin/workspaceadministrationview.h"
#include "workspaceadmin/workspaceadminpagemodel.h"
#include "workspaceadmin/workspaceadminpageview.h"

#include <QComboBox>
#include <QPushButton>

namespace quendel::test {
namespace {

constexpr int crowd = 100'000;

QByteArray researchPath(const char *rest)
{
    return QByteArrayLiteral("/v1/workspaces/") + demoResearchUuid.toUtf8() + rest;
}

// The rows of the list `list` the open page shows now.
int shownRows(const WorkspaceAdministrationView &pane, const QString &list)
{
    for (const WorkspaceAdminPageSection &section : pane.pageView()->content())
        if (section.list == list)
            return int(section.rows.size());
    return -1;
}

} // namespace

TEST_F(WorkspaceAdminJourney, PagesOfOutsizedListsShowTheirFirstRowsAndTheWindowKeepsAnswering)
{
    standin::installCrowdedAdministration(server(), crowd);
    ASSERT_NE(openWorkspacesPane(), nullptr);
    struct Case {
        const char *page;
        QStringList lists;
    };
    const Case cases[] = {
        {"People", {QStringLiteral("members"), QStringLiteral("invitations")}},
        {"Verified Domains", {QStringLiteral("domains")}},
        {"General", {}},
        {"Automation", {}},
        {"Audit History", {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.page);
        EventLoopWatch loop;
        ASSERT_NO_FATAL_FAILURE(openPage(demoResearchUuid, QString::fromLatin1(test.page)));
        processEventsFor(std::chrono::milliseconds(100));
        // A frozen window held its turn for minutes, the audit history's actor names for seconds. The
        // API client still takes each reply whole in one turn (tens of megabytes here, at the cost of
        // their page faults), so the margin allows for that on a machine shared with others.
        EXPECT_LT(loop.longestBusyMs(), 1000 * sanitizerSlowdown()) << "the event loop worked too long without turning";
        for (const QString &list : test.lists) {
            EXPECT_EQ(shownRows(*m_pane, list), WorkspaceAdminPageInput::listPageRows) << list.toStdString();
            EXPECT_TRUE(m_pane->pageView()->model()->truncatedLists().contains(list)) << list.toStdString();
        }
    }

    // More rows come a page at a time, below those shown.
    openPage(demoResearchUuid, QStringLiteral("People"));
    clickInPane(QStringLiteral("workspace-action-show-more-members"));
    EXPECT_TRUE(waitUntil([&] { return shownRows(*m_pane, QStringLiteral("members")) == 2 * WorkspaceAdminPageInput::listPageRows; }));
    EXPECT_TRUE(waitUntil([&] { return visibleWidget(QStringLiteral("workspace-row-5e1f0000-0000-4000-8000-000000960000")); }));

    // The audit history's actor filter offers the members read and filters by the one chosen.
    openPage(demoResearchUuid, QStringLiteral("Audit History"));
    QComboBox *actor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (actor = qobject_cast<QComboBox *>(visibleWidget(QStringLiteral("workspace-filter-actor")))); }));
    EXPECT_EQ(actor->count(), int(WorkspaceAdminPageModel::listedEntryLimit) + 1) << "all actors and the members read";
    const QString third = QStringLiteral("5e1f0000-0000-4000-8000-000000030000");
    pick(actor, third);
    const auto audits = [&] { return server().requests("GET", researchPath("/audit-events")); };
    const int before = int(audits().size());
    clickInPane(QStringLiteral("workspace-action-apply-filters"));
    ASSERT_TRUE(waitUntil([&] { return audits().size() == before + 1 && !m_pane->pageView()->model()->loading(); }));
    EXPECT_TRUE(audits().last().rawQuery.contains("actor_user_uuid=" + third.toUtf8()));
}

TEST_F(WorkspaceAdminJourney, OutsizedListScreenshot)
{
    standin::installCrowdedAdministration(server(), crowd);
    ASSERT_NE(openWorkspacesPane(), nullptr);
    openPage(demoResearchUuid, QStringLiteral("People"));
    QWidget *more = nullptr;
    // Laid out first, so the page scrolls to where it is.
    ASSERT_TRUE(waitUntil([&] {
        more = visibleWidget(QStringLiteral("workspace-action-show-more-members"));
        return more && more->height() > 0;
    }));
    processEventsFor(std::chrono::milliseconds(100));
    scrollIntoView(more);
    processEventsFor(std::chrono::milliseconds(50));
    screenshotSettingsWindow(QStringLiteral("workspace-page-people-more"));
}

} // namespace quendel::test
