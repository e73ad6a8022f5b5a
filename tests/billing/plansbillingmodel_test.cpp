// The plans and billing model against the stand-in's demo billing.

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "billing/plansbillingmodel.h"
#include "standin/demobilling.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using nlohmann::json;
using standin::Reply;

class PlansBillingModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        standin::installBillingRoutes(server, billing);
        model = std::make_unique<PlansBillingModel>(*client, BillingLinkPolicy({QStringLiteral("127.0.0.1:") + QString::number(server.port())}));
    }

    int count(const QByteArray &method, const QByteArray &path) const { return int(server.requests(method, path).size()); }

    void answerLinksWith(const QString &address)
    {
        const json body{{"url", address.toStdString()}};
        server.on("POST", "/v1/billing/checkout", Reply::json(200, body));
        server.on("POST", "/v1/billing/portal", Reply::json(200, body));
    }

    standin::StandinServer server;
    std::shared_ptr<standin::DemoBilling> billing = std::make_shared<standin::DemoBilling>();
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    std::unique_ptr<PlansBillingModel> model;
};

TEST_F(PlansBillingModelTest, LoadsStartedTogetherSendOneRequestAndAFailureKeepsTheSnapshot)
{
    auto first = model->load();
    auto second = model->load();
    test::await(std::move(second));
    test::await(std::move(first));
    EXPECT_EQ(count("GET", "/v1/billing/plans"), 1);
    ASSERT_TRUE(model->hasSnapshot());
    EXPECT_EQ(model->snapshot()->plans.size(), 3);

    server.once("GET", "/v1/billing/plans", Reply::json(503, {{"message", "Billing is resting"}}));
    test::await(model->load());
    EXPECT_TRUE(model->hasSnapshot());
    EXPECT_EQ(model->error(), QStringLiteral("Billing is resting"));
    EXPECT_FALSE(model->isLoading());
}

TEST_F(PlansBillingModelTest, OpenBillingAsksForThePortalOrACheckoutWithExactlyItsValues)
{
    const std::optional<QUrl> portal = test::await(model->openBilling(std::nullopt, QStringLiteral("USD"), QStringLiteral("month")));
    EXPECT_EQ(server.requests("POST", "/v1/billing/portal").last().jsonBody(), json({{"currency", "USD"}, {"interval", "month"}}));
    ASSERT_TRUE(portal.has_value());
    EXPECT_EQ(portal->path(), QStringLiteral("/payment/portal"));

    const std::optional<QUrl> checkout =
        test::await(model->openBilling(QStringLiteral("team"), QStringLiteral("GBP"), QStringLiteral("year")));
    EXPECT_EQ(server.requests("POST", "/v1/billing/checkout").last().jsonBody(),
              json({{"currency", "GBP"}, {"interval", "year"}, {"plan", "team"}}));
    ASSERT_TRUE(checkout.has_value());
    EXPECT_EQ(checkout->path(), QStringLiteral("/payment/checkout"));
    EXPECT_FALSE(model->isBusy());
}

TEST_F(PlansBillingModelTest, OnlyAllowedAddressesComeBack)
{
    model = std::make_unique<PlansBillingModel>(*client, BillingLinkPolicy({QStringLiteral("checkout.example.com")}));
    const QString port = QString::number(server.port());
    const struct {
        QString address;
        bool allowed;
    } cases[] = {
        {QStringLiteral("https://checkout.example.com/s/1?x=2"), true},
        {QStringLiteral("http://checkout.example.com/s/1"), false},
        {QStringLiteral("https://pay.checkout.example.com/s/1"), false},
        {QStringLiteral("https://evil.example/s/1"), false},
        {QStringLiteral("mailto:billing@checkout.example.com"), false},
        {QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/payment/portal"), false},
    };
    for (const auto &testCase : cases) {
        answerLinksWith(testCase.address);
        const std::optional<QUrl> link = test::await(model->openBilling(QStringLiteral("pro"), QStringLiteral("USD"), QStringLiteral("month")));
        EXPECT_EQ(link.has_value(), testCase.allowed) << testCase.address.toStdString();
        if (testCase.allowed)
            EXPECT_EQ(link->toString(), testCase.address);
        else
            EXPECT_EQ(model->error(), QStringLiteral("Invalid server response.")) << testCase.address.toStdString();
    }

    model = std::make_unique<PlansBillingModel>(*client, BillingLinkPolicy({QStringLiteral("127.0.0.1:") + QString::number(server.port())}));
    answerLinksWith(QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/payment/portal"));
    EXPECT_TRUE(test::await(model->openBilling(std::nullopt, QStringLiteral("USD"), QStringLiteral("month"))).has_value())
        << "the stand-in's payment pages open while 127.0.0.1 on its port is allowed";
}

TEST_F(PlansBillingModelTest, ARetryQueuesTheRecordingAndReloadsWhileBusy)
{
    test::await(model->load());
    ASSERT_EQ(model->snapshot()->blockedRecordings.size(), 2);
    auto gate = std::make_shared<standin::Gate>();
    server.once("GET", "/v1/billing/plans", [gate, this](const auto &) { return billing->plansReply().heldBy(gate); });
    auto retry = model->retryRecording(QStringLiteral("upl-0042"));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_TRUE(model->isBusy()) << "busy through the reload";
    EXPECT_EQ(model->notice(), QStringLiteral("Your saved recording is queued for transcription."));

    // Opening billing meanwhile sends nothing and returns nothing.
    const int links = count("POST", "/v1/billing/portal");
    EXPECT_FALSE(test::await(model->openBilling(std::nullopt, QStringLiteral("USD"), QStringLiteral("month"))).has_value());
    EXPECT_EQ(count("POST", "/v1/billing/portal"), links);

    gate->release();
    test::await(std::move(retry));
    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(model->snapshot()->blockedRecordings.size(), 1);
}

TEST_F(PlansBillingModelTest, FailuresClearOnlyTheirFlagAndAFailedReloadKeepsTheNotice)
{
    test::await(model->load());
    server.once("GET", "/v1/billing/plans", Reply::json(500, {{"message", "Reload failed"}}));
    test::await(model->retryRecording(QStringLiteral("upl-0042")));
    EXPECT_EQ(model->notice(), QStringLiteral("Your saved recording is queued for transcription."));
    EXPECT_EQ(model->error(), QStringLiteral("Reload failed"));

    test::await(model->retryRecording(QStringLiteral("no-such-upload")));
    EXPECT_EQ(model->error(), QStringLiteral("This recording is not waiting for a retry."));
    EXPECT_EQ(model->notice(), QStringLiteral("Your saved recording is queued for transcription.")) << "an earlier notice stays";
    EXPECT_FALSE(model->isBusy());
}

} // namespace
} // namespace quendel
