#include "account/accountpopover.h"
#include "account/accountpopoveractionrow.h"
#include "account/accountviewmodel.h"
#include "billing/billingformat.h"
#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

/// Takes the addresses QDesktopServices would give the browser.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    BrowserStandIn() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~BrowserStandIn() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;
    std::function<void()> onOpen;
public slots:
    void open(const QUrl &url)
    {
        opened.append(url);
        if (onOpen)
            onOpen();
    }
};

class AccountPopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        model = std::make_unique<AccountViewModel>(*client);
        server.on("GET", "/v1/healthcheck", Reply::json(200, {{"result", "ok"}}));
        server.on("GET", "/v1/user", Reply::json(200, {{"email", "ada@example.invalid"}, {"first_name", "Ada"}, {"last_name", "Byron"}}));
        server.on("GET", "/v1/subscription", Reply::json(200, {{"plan", "pro"}, {"period_end", 1767225600}}));
    }

    AccountPopover &makePopover()
    {
        AccountPopoverActions actions;
        actions.openSettings = [this] { calls.append(QStringLiteral("settings") + (popover->isVisible() ? QLatin1String("+open") : QLatin1String(""))); };
        actions.dashboardURL = [this] { return dashboard; };
        actions.checkForUpdates = [this] { calls.append(QStringLiteral("updates")); };
        actions.signOut = [this] { calls.append(QStringLiteral("sign out") + (popover->isVisible() ? QLatin1String("+open") : QLatin1String(""))); };
        popover = std::make_unique<AccountPopover>(*model, actions);
        popover->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popover.get()));
        return *popover;
    }

    StandinServer server;
    FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    std::unique_ptr<AccountViewModel> model;
    std::unique_ptr<AccountPopover> popover;
    std::optional<QUrl> dashboard;
    QStringList calls;
};

TEST(AccountPopoverText, RemainingNeverGoesBelowZeroNorOverflows)
{
    const qint64 max = std::numeric_limits<qint64>::max();
    const QList<std::tuple<qint64, qint64, qint64>> cases{{12, 10, 0}, {3, 10, 7}, {0, 0, 0}, {-1, max, max}};
    for (const auto &[used, limit, remaining] : cases)
        EXPECT_EQ(AccountPopover::remainingText(used, limit),
                  QLocale().toString(remaining) + QStringLiteral(" of ") + QLocale().toString(limit))
            << used << " of " << limit;
}

TEST_F(AccountPopoverTest, ShowsLoadingTextsWhileTheAccountLoads)
{
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/v1/healthcheck", Reply::json(200, {{"result", "ok"}}).heldBy(gate));
    AccountPopover &shown = makePopover();
    EXPECT_EQ(shown.planValue()->text(), QStringLiteral("Unavailable"));

    auto loading = model->load();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_EQ(shown.header()->text(), QStringLiteral("Account"));
    EXPECT_EQ(shown.planValue()->text(), QStringLiteral("Loading..."));
    EXPECT_EQ(shown.periodEndValue()->text(), QStringLiteral("Loading..."));
    EXPECT_EQ(shown.usageMessage()->text(), QStringLiteral("Loading usage..."));
    server.on("GET", "/v1/usage", Reply::json(200, {{"used", 12}, {"limit", 10}, {"ai_used", 3}, {"ai_limit", 10}}));
    gate->release();
    await(std::move(loading));

    EXPECT_EQ(shown.header()->text(), QStringLiteral("Ada Byron"));
    // The plan's name and the date as the Billing pane writes them, not the raw id or a fixed pattern.
    EXPECT_EQ(shown.planValue()->text(), QStringLiteral("Pro"));
    EXPECT_EQ(shown.periodEndValue()->text(), billingformat::abbreviatedDate(1767225600));
    EXPECT_FALSE(shown.usageMessage()->isVisible());
    EXPECT_EQ(shown.remainingValue()->text(), QStringLiteral("0 of 10"));
    EXPECT_EQ(shown.aiRemainingValue()->text(), QStringLiteral("7 of 10"));
    EXPECT_FALSE(shown.accountError()->isVisible());
}

TEST_F(AccountPopoverTest, AFailedFirstLoadShowsUnavailableAndTheError)
{
    server.on("GET", "/v1/subscription", Reply::json(500, nlohmann::json::object()));
    AccountPopover &shown = makePopover();

    await(model->load());

    EXPECT_EQ(shown.header()->text(), QStringLiteral("Account"));
    EXPECT_EQ(shown.planValue()->text(), QStringLiteral("Unavailable"));
    EXPECT_EQ(shown.periodEndValue()->text(), QStringLiteral("Unavailable"));
    EXPECT_TRUE(shown.accountError()->isVisible());
    EXPECT_EQ(shown.accountError()->text(), QStringLiteral("Unable to load account details."));
    EXPECT_EQ(shown.usageMessage()->text(), QStringLiteral("Usage unavailable"));
}

TEST_F(AccountPopoverTest, TheDashboardOpensTheWebApplicationAndThenCloses)
{
    BrowserStandIn browser;
    dashboard = QUrl(QStringLiteral("https://app.example.invalid/?workspace_uuid=w-1"));
    AccountPopover &shown = makePopover();
    bool openWhileBrowsing = false;
    browser.onOpen = [&] { openWhileBrowsing = shown.isVisible(); };

    QTest::mouseClick(shown.dashboardRow(), Qt::LeftButton);

    EXPECT_EQ(browser.opened, QList<QUrl>{*dashboard});
    EXPECT_TRUE(openWhileBrowsing);
    EXPECT_FALSE(shown.isVisible());

    // Without an address it still closes and opens nothing.
    dashboard.reset();
    shown.show();
    QTest::mouseClick(shown.dashboardRow(), Qt::LeftButton);
    EXPECT_EQ(browser.opened.size(), 1);
    EXPECT_FALSE(shown.isVisible());
}

TEST_F(AccountPopoverTest, RowsCloseThePopoverBeforeTheyActAndABlockedUpdateCheckIsInert)
{
    AccountPopover &shown = makePopover();
    shown.setUpdateCheckBlocked(true);
    QTest::mouseClick(shown.updatesRow(), Qt::LeftButton);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(shown.isVisible());
    EXPECT_NEAR(shown.updatesRow()->labelColor().alphaF(),
                shown.palette().color(QPalette::PlaceholderText).alphaF() * 0.7, 0.01);

    QTest::mouseClick(shown.settingsRow(), Qt::LeftButton);
    shown.show();
    QTest::mouseClick(shown.signOutRow(), Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("settings"), QStringLiteral("sign out")}));
    EXPECT_EQ(shown.signOutRow()->labelColor(), QColor(0xFF, 0x3B, 0x30));
}

} // namespace

#include "accountpopover_test.moc"
