// The demo that scripts/run shows, page by page: each administration page of each workspace the
// demo user sees loads its data without an error, the personal workspace's Plan and Usage included,
// and its "Manage Billing" link leads to a page the stand-in serves.

#include "workspaceadminjourney.h"

#include "app/quendelapp.h"
#include "testsupport.h"
#include "windowclick.h"
#include "workspaceadmin/workspaceadministrationview.h"
#include "workspaceadmin/workspaceadminpagemodel.h"
#include "workspaceadmin/workspaceadminpageview.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace quendel::test {
namespace {

class DemoPagesJourney : public WorkspaceAdminJourney {
protected:
    /// The texts of the visible labels of the open page.
    QStringList pageTexts() const
    {
        QStringList texts;
        for (QLabel *label : m_pane->pageView()->findChildren<QLabel *>())
            if (label->isVisible())
                texts << label->text();
        return texts;
    }

    /// Opens `page` of `workspace` and expects its data on screen, without an error.
    void expectPageShowsData(const QString &workspace, const QString &page)
    {
        SCOPED_TRACE(page.toStdString());
        ASSERT_NO_FATAL_FAILURE(openPage(workspace, page));
        WorkspaceAdminPageModel *model = m_pane->pageView()->model();
        EXPECT_FALSE(model->error().has_value()) << model->errorText().toStdString();
        EXPECT_EQ(visibleWidget(QStringLiteral("workspace-unavailable")), nullptr);
        EXPECT_FALSE(pageTexts().contains(QStringLiteral("Workspace not found.")));
    }

    /// The status of a GET of `address`, as a browser would load it.
    static int statusOf(const QUrl &address)
    {
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(address));
        waitUntil([&] { return reply->isFinished(); });
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return status;
    }
};

TEST_F(DemoPagesJourney, ThePersonalPlanAndUsageShowsItsDataAndManageBillingReachesTheStandIn)
{
    ASSERT_NE(openWorkspacesPane(), nullptr);
    ASSERT_NO_FATAL_FAILURE(expectPageShowsData(demoPersonalUuid, QStringLiteral("Plan and Usage")));
    // The plan and the usage arrive after the workspace: the page shows them once both are in.
    EXPECT_TRUE(waitUntil([&] {
        const QStringList texts = pageTexts();
        return texts.contains(QStringLiteral("pro")) && texts.contains(QStringLiteral("Active"))
            && texts.contains(QStringLiteral("184"));
    })) << "plan, status and voice minutes used: " << pageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_NO_FATAL_FAILURE(screenshotSettingsWindow(QStringLiteral("journey-personal-plan-and-usage")));

    const int opened = browser().opened;
    clickInPane(QStringLiteral("workspace-action-manage-billing"));
    ASSERT_TRUE(waitUntil([&] { return browser().opened == opened + 1; }));
    const QUrl link = browser().addresses.last();
    const QUrl service = server().baseUrl();
    EXPECT_EQ(link.host(), service.host());
    EXPECT_EQ(link.port(), service.port());
    EXPECT_EQ(link.path(), QStringLiteral("/settings"));
    EXPECT_EQ(QUrlQuery(link).queryItemValue(QStringLiteral("workspace_uuid")), demoPersonalUuid);
    EXPECT_EQ(link.fragment(), QStringLiteral("billing"));
    EXPECT_EQ(statusOf(link), 200) << "nothing answers " << link.toString().toStdString();
}

TEST_F(DemoPagesJourney, EveryAdministrationPageOfTheDemoShowsItsData)
{
    ASSERT_NE(openWorkspacesPane(), nullptr);
    for (const char *page : {"General", "People", "Automation", "Collection Sharing", "Verified Domains", "Audit History",
                             "Trash", "Plan and Usage"})
        ASSERT_NO_FATAL_FAILURE(expectPageShowsData(demoResearchUuid, QString::fromLatin1(page)));
    // Where the demo user is a member, the pages a member sees.
    for (const char *page : {"General", "People", "Automation", "Collection Sharing", "Plan and Usage"})
        ASSERT_NO_FATAL_FAILURE(expectPageShowsData(demoHaldenUuid, QString::fromLatin1(page)));
}

} // namespace
} // namespace quendel::test
