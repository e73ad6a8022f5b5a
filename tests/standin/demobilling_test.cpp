// The demo account's plan and usage: one set of figures behind every answer that reports them, in
// a period that runs now.

#include "httpfetch.h"
#include "standinsignin.h"

#include "standin/demobilling.h"
#include "standin/demoroutes.h"
#include "standin/standinserver.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace quendel::test {
namespace {

using nlohmann::json;

qint64 utc(int year, int month, int day, QTime time = QTime(0, 0))
{
    return QDateTime(QDate(year, month, day), time, Qt::UTC).toSecsSinceEpoch();
}

TEST(DemoAccountPlan, ThePeriodEndsAtTheStartOfTheNextMonth)
{
    const struct {
        QDateTime now;
        qint64 end;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 18), QTime(9, 30), Qt::UTC), utc(2027, 1, 1)},
        {QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59), Qt::UTC), utc(2026, 2, 1)},
        {QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC), utc(2026, 4, 1)},
        // Still the 31st of January in UTC, though the 1st of February where the clock is read.
        {QDateTime(QDate(2026, 2, 1), QTime(1, 0), QTimeZone(3 * 3600)), utc(2026, 2, 1)},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.now.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(standin::DemoAccountPlan::periodEnd(step.now), step.end);
    }
}

TEST(DemoAccountPlan, EveryAnswerOfTheDemoTellsTheSameUsageAndPeriod)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    standin::installDemoRoutes(server);
    const QByteArray token = signInAtStandin(server).toUtf8();
    ASSERT_FALSE(token.isEmpty());
    QNetworkAccessManager network;
    const auto get = [&](const QByteArray &path) {
        const FetchResult result =
            fetch(network, "GET", encodedUrl(server.baseUrl(), path), {}, {{"Authorization", "Bearer " + token}});
        EXPECT_EQ(result.status, 200) << path.toStdString();
        return json::parse(result.body.toStdString(), nullptr, false);
    };
    const json usage = get("/v1/usage");
    const json subscription = get("/v1/subscription");
    const json billing = get("/v1/billing/plans")["usage"];

    // The account menu reads minutes, the billing pane seconds: the same allowance either way.
    EXPECT_EQ(usage["used"].get<qint64>(), billing["used"].get<qint64>() / 60);
    EXPECT_EQ(usage["limit"].get<qint64>(), billing["limit"].get<qint64>() / 60);
    EXPECT_EQ(usage["voice"]["used_seconds"], billing["used"]);
    EXPECT_EQ(usage["ai_used"], billing["ai_used"]);
    EXPECT_EQ(usage["ai_limit"], billing["ai_limit"]);
    EXPECT_EQ(usage["plan"], billing["plan"]);
    EXPECT_EQ(subscription["plan"], billing["plan"]);

    const qint64 end = standin::DemoAccountPlan::periodEnd(QDateTime::currentDateTimeUtc());
    EXPECT_GT(end, QDateTime::currentSecsSinceEpoch());
    EXPECT_EQ(subscription["period_end"], end);
    EXPECT_EQ(billing["period_end"], end);
    EXPECT_EQ(billing["usage_period_end"], end);
}

} // namespace
} // namespace quendel::test
