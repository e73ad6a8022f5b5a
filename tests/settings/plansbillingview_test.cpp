// The billing pane against the stand-in, offscreen, in a pinned English (United States) locale.

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "billing/plansbillingmodel.h"
#include "settings/billingusagebar.h"
#include "settings/plansbillingview.h"
#include "standin/demobilling.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using nlohmann::json;
using standin::Reply;

// Drives the billing pane against a local server and checks what a user would see and click. A
// test shows a view, the view's model fetches the plans, and the test then reads visible texts,
// prices and buttons. show() may be called repeatedly in one test: each call replaces both the
// plans route and the view. Links the pane wants to open land in a list instead of a browser, and
// gates hold a reply back so that the state in between can be checked.
class PlansBillingViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If listening fails, SetUp returns here and GoogleTest skips the test body, so no test
        // runs with a null client.
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        standin::installBillingRoutes(server, billing);
    }

    /// Serves the demo snapshot changed by `change`, then shows the pane and waits for its first load.
    PlansBillingView &show(const std::function<void(json &)> &change = {})
    {
        // The handler outlives this call and runs again on a reload, so it keeps its own copy of
        // `change`. It edits a local snapshot for each request, which leaves the demo data as it
        // was.
        server.on("GET", "/v1/billing/plans", [this, change](const auto &) {
            json snapshot = billing->snapshot();
            if (change)
                change(snapshot);
            return Reply::json(200, snapshot);
        });
        // The policy is given exactly this server's host and port, which the checkout link must
        // match to reach `opened`.
        view = std::make_unique<PlansBillingView>(*client, BillingLinkPolicy({QStringLiteral("127.0.0.1:") + QString::number(server.baseUrl().port())}),
                                                  [this](const QUrl &address) { opened.append(address); });
        view->resize(600, 900);
        view->show();
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(test::waitUntil([&] { return view->model().hasSnapshot() && !view->model().isLoading(); }));
        test::processEventsFor(std::chrono::milliseconds(30));
        return *view;
    }

    // Compares whole texts, not parts of them: "Current plan" does not count as "Current", and
    // trailing spaces matter.
    bool shows(const QString &text) const { return view->visibleTexts().contains(text); }

    QPushButton *button(const QString &name) const
    {
        // A missing button and a hidden one both give null, so comparing with nullptr covers
        // either way of not offering an action.
        auto *found = view->findChild<QPushButton *>(name);
        return found && found->isVisibleTo(view.get()) ? found : nullptr;
    }

    QString price(const char *plan) const
    {
        // The plan must be one the pane has a price label for, such as "pro" for
        // "billingPrice_pro", since the label is used at once.
        return view->findChild<QLabel *>(QStringLiteral("billingPrice_") + QLatin1String(plan))->text();
    }

    // Members are destroyed from the last to the first, so the view goes before the client it
    // refers to, and the client before the tokens and the server.
    standin::StandinServer server;
    std::shared_ptr<standin::DemoBilling> billing = std::make_shared<standin::DemoBilling>();
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    std::unique_ptr<PlansBillingView> view;
    QList<QUrl> opened;
};

TEST_F(PlansBillingViewTest, TheFirstLoadShowsOnlyItsSpinnerAndAReloadKeepsTheData)
{
    auto gate = std::make_shared<standin::Gate>();
    server.once("GET", "/v1/billing/plans", [gate, this](const auto &) { return billing->plansReply().heldBy(gate); });
    view = std::make_unique<PlansBillingView>(*client, BillingLinkPolicy({}), nullptr);
    view->show();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // The whole list is compared, so any other text visible during the first load fails the test.
    EXPECT_EQ(view->visibleTexts(), QStringList{QStringLiteral("Loading plans…")});
    gate->release();
    ASSERT_TRUE(test::waitUntil([&] { return shows(QStringLiteral("Usage this month")); }));

    auto again = std::make_shared<standin::Gate>();
    server.once("GET", "/v1/billing/plans", [again, this](const auto &) { return billing->plansReply().heldBy(again); });
    // Emitting the activation signal by hand makes the pane load again; the request arriving at
    // the second gate proves it. While that reply is held, the old data must stay and the spinner
    // text must not return.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(again->waitUntilHeld(1));
    EXPECT_FALSE(shows(QStringLiteral("Loading plans…")));
    EXPECT_TRUE(shows(QStringLiteral("Usage this month")));
    again->release();
}

TEST_F(PlansBillingViewTest, AFailedFirstLoadShowsOnlyTheErrorWithTryAgain)
{
    // Only the first request fails. The next one falls through to the normal route, which is why
    // Try again succeeds.
    server.once("GET", "/v1/billing/plans", Reply::json(500, {{"message", "No plans today"}}));
    view = std::make_unique<PlansBillingView>(*client, BillingLinkPolicy({}), nullptr);
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return shows(QStringLiteral("No plans today")); }));
    EXPECT_EQ(view->visibleTexts(), (QStringList{QStringLiteral("No plans today"), QStringLiteral("Try again")}));
    test::processEventsFor(std::chrono::milliseconds(30)); // the section takes its place before the click
    QTest::mouseClick(button(QStringLiteral("billingTryAgain")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return shows(QStringLiteral("Compare plans")); }));
    EXPECT_FALSE(shows(QStringLiteral("No plans today")));
}

TEST_F(PlansBillingViewTest, TheAccountSectionFollowsThePlanAndTheBillingState)
{
    show([](json &s) { s["usage"]["plan"] = "free"; });
    EXPECT_TRUE(shows(QStringLiteral("Current plan")));
    EXPECT_TRUE(shows(QStringLiteral("Free")));
    // Either wording passes, so this checks that an accuracy line is present, not which one.
    EXPECT_TRUE(shows(QStringLiteral("Standard transcription accuracy")) || shows(QStringLiteral("Higher transcription accuracy")));
    EXPECT_FALSE(shows(QStringLiteral("Billed through")));
    EXPECT_FALSE(shows(QStringLiteral("Renews")));
    EXPECT_TRUE(shows(QStringLiteral("Personal Workspace")));

    // The flag is sent as a number, and only exactly 1 means the plan ends: 0 and 2 both read
    // "Renews".
    for (const auto &[value, word] : {std::pair{0, "Renews"}, std::pair{1, "Ends"}, std::pair{2, "Renews"}}) {
        // C++17 does not let a lambda capture a structured binding by name, so the value is copied
        // into a variable of its own.
        show([value = value](json &s) { s["usage"]["cancel_at_period_end"] = value; });
        EXPECT_TRUE(shows(QString::fromLatin1(word))) << value;
        EXPECT_TRUE(shows(QStringLiteral("Pro")));
        EXPECT_TRUE(shows(QStringLiteral("Stripe")));
    }

    show([](json &s) { s["usage"]["can_manage_billing"] = false; });
    EXPECT_TRUE(shows(QStringLiteral("The workspace Owner manages billing.")));
    EXPECT_EQ(button(QStringLiteral("billingManage")), nullptr);
    EXPECT_EQ(button(QStringLiteral("billingChoose_pro")), nullptr) << "no plan buttons either";

    // With no provider there is nothing to manage, yet plans can still be chosen. The button then
    // reads "Choose plan" where a provider's customer sees "Change plan".
    show([](json &s) { s["usage"]["billing_provider"] = "none"; });
    EXPECT_EQ(button(QStringLiteral("billingManage")), nullptr);
    EXPECT_FALSE(shows(QStringLiteral("The workspace Owner manages billing.")));
    EXPECT_EQ(button(QStringLiteral("billingChoose_pro"))->text(), QStringLiteral("Choose plan"));

    show([](json &s) {
        s["usage"]["workspace_type"] = "organization";
        s["usage"]["workspace_name"] = "";
    });
    EXPECT_FALSE(shows(QStringLiteral("Personal Workspace"))) << "a team workspace is headed by its name, even empty";
    EXPECT_TRUE(shows(QStringLiteral("Paid plans have a two-seat minimum. Minutes and AI actions are shared across the workspace.")));
}

TEST_F(PlansBillingViewTest, UsageRowsShowTheTrueNumbersAndBarsNeverOverfill)
{
    // Usage arrives in seconds and is shown in whole minutes, rounded down: 5999 / 60 gives 99.
    // The text keeps the true figures while the bar is bounded: 120 of 60 minutes fills it at 60,
    // and a limit of 0 gets a total of 1 so that the bar still has a range.
    const struct {
        qint64 used, limit;
        QString text;
        qint64 value, total;
    } cases[] = {
        {5999, 6000, QStringLiteral("99 / 100 min"), 99, 100},
        {0, 0, QStringLiteral("0 / 0 min"), 0, 1},
        {7200, 3600, QStringLiteral("120 / 60 min"), 60, 60},
    };
    for (const auto &testCase : cases) {
        show([&](json &s) {
            s["usage"]["used"] = testCase.used;
            s["usage"]["limit"] = testCase.limit;
        });
        EXPECT_TRUE(shows(testCase.text)) << testCase.text.toStdString();
        const QList<BillingUsageBar *> bars = view->usageBars();
        ASSERT_EQ(bars.size(), 2);
        EXPECT_EQ(bars[0]->value(), testCase.value) << testCase.text.toStdString();
        EXPECT_EQ(bars[0]->total(), testCase.total) << testCase.text.toStdString();
    }
    EXPECT_TRUE(shows(QStringLiteral("12 / 500 ")));

    show([](json &s) { s["blocked_recordings"] = json::array(); });
    EXPECT_FALSE(shows(QStringLiteral("Saved recordings")));
}

TEST_F(PlansBillingViewTest, TheComparisonFollowsPeriodAndCurrencyWithoutRequests)
{
    show([](json &s) {
        // Prices are in hundredths, so 1200 shows as $12.00 and 12000 as $120.00. This plan has
        // USD prices only, which matters when the currency changes below.
        s["plans"][1]["prices"] = {{"USD", {{"month", 1200}, {"year", 12000}}}};
        // Missing limits must read as zeros, not break the row. The 3599 seconds of the next plan
        // round down to 59 minutes.
        s["plans"][1]["limits"] = json::object();
        s["plans"][2]["limits"]["voice_seconds"] = 3599;
        s["plans"][2]["features"].erase("enhanced_transcription");
        s["usage"]["currency"] = "USD";
        s["usage"]["billing_interval"] = "month";
    });
    // Counted after the load, so the comparison further down shows that changing period and
    // currency is worked out locally.
    const int requests = server.requestCount();
    EXPECT_EQ(price("free"), QStringLiteral("Free"));
    EXPECT_EQ(price("pro"), QStringLiteral("$12.00/month"));
    EXPECT_EQ(price("team"), QStringLiteral("$20.00/month per seat"));
    QTest::mouseClick(button(QStringLiteral("billingPeriod_year")), Qt::LeftButton);
    EXPECT_EQ(price("pro"), QStringLiteral("$120.00/year"));
    view->findChild<QComboBox *>(QStringLiteral("billingCurrency"))->setCurrentIndex(2);
    // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so the test emits
    // it itself. The pro plan has no price in pounds and falls to £0.00.
    Q_EMIT view->findChild<QComboBox *>(QStringLiteral("billingCurrency"))->activated(2);
    EXPECT_EQ(price("pro"), QStringLiteral("£0.00/year"));
    EXPECT_EQ(server.requestCount(), requests);

    EXPECT_TRUE(shows(QStringLiteral("0 min/month · 0 min/record · 0 AI actions")));
    EXPECT_TRUE(shows(QStringLiteral("59 min/month · 240 min/record · 2000 AI actions")));
    EXPECT_EQ(button(QStringLiteral("billingChoose_free")), nullptr);
    EXPECT_EQ(button(QStringLiteral("billingChoose_pro"))->text(), QStringLiteral("Change plan"));
    EXPECT_EQ(view->visibleTexts().count(QStringLiteral("Current")), 1);
}

TEST_F(PlansBillingViewTest, TheAccountsTermsAreCopiedAsSentAndKeptOnReload)
{
    show([](json &s) {
        s["usage"]["currency"] = "CHF";
        s["usage"]["billing_interval"] = "year";
    });
    EXPECT_EQ(view->currency(), QStringLiteral("CHF"));
    // A currency the picker does not list leaves it without a selection, while the view still
    // keeps and formats the code as sent.
    EXPECT_EQ(view->findChild<QComboBox *>(QStringLiteral("billingCurrency"))->currentIndex(), -1);
    EXPECT_EQ(price("pro"), QStringLiteral("CHF\u00a00.00/year"));
    view->setInterval(QStringLiteral("month"));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // The load made by show() is the first request, so a count of 2 proves the reload has begun
    // before isLoading() is trusted to mean it has ended. The server still sends "year", yet the
    // "month" set by hand must survive.
    ASSERT_TRUE(test::waitUntil([&] { return server.requests("GET", "/v1/billing/plans").size() == 2 && !view->model().isLoading(); }));
    EXPECT_EQ(view->interval(), QStringLiteral("month"));
    EXPECT_EQ(view->currency(), QStringLiteral("CHF"));
}

TEST_F(PlansBillingViewTest, ChangePlanOpensTheCheckoutAndTheFormWaitsMeanwhile)
{
    show();
    auto gate = std::make_shared<standin::Gate>();
    // Holding the checkout reply keeps the action running long enough to see the form disabled
    // under its overlay. Both must be undone once the link has been handed over.
    server.once("POST", "/v1/billing/checkout",
                [gate, this](const standin::RecordedRequest &r) { return billing->linkReply(r, true).heldBy(gate); });
    QTest::mouseClick(button(QStringLiteral("billingChoose_team")), Qt::LeftButton);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_FALSE(view->form()->isEnabled());
    EXPECT_TRUE(view->busyOverlay()->isVisible());
    gate->release();
    ASSERT_TRUE(test::waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened.first().path(), QStringLiteral("/payment/checkout"));
    EXPECT_EQ(QUrlQuery(opened.first()).queryItemValue(QStringLiteral("plan")), QStringLiteral("team"));
    EXPECT_TRUE(view->form()->isEnabled());
    EXPECT_FALSE(view->busyOverlay()->isVisible());

    QTest::mouseClick(button(QStringLiteral("billingRetry_upl-0042")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return shows(QStringLiteral("Your saved recording is queued for transcription.")); }));
    // The message alone does not show that the list was refreshed, so the test waits for the model
    // to be idle and lets pending events run before looking for the row.
    ASSERT_TRUE(test::waitUntil([&] { return !view->model().isBusy(); }));
    test::processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(button(QStringLiteral("billingRetry_upl-0042")), nullptr) << "the retried recording left the list";
    EXPECT_NE(button(QStringLiteral("billingRetry_upl-0043")), nullptr);
}

} // namespace
} // namespace quendel
