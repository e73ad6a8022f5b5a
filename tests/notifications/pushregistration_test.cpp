#include "notificationtest.h"

#include "notifications/pushregistrationpayload.h"
#include "platform/notifications/unavailablepushtransport.h"
#include "standin/gate.h"

#include <QCoreApplication>
#include <functional>

namespace quendel {
namespace {

using standin::Reply;

const QByteArray registerPath = "/v1/push/register";
const QByteArray unregisterPath = "/v1/push/unregister";
// 32 bytes, written in capitals: the service must get them in lower case.
const QByteArray deviceToken
    = QByteArray::fromHex("00FF10AB9C7E3D21C0FFEE0123456789ABCDEF00112233445566778899AABBCC");
const QString deviceTokenText = QStringLiteral("00ff10ab9c7e3d21c0ffee0123456789abcdef00112233445566778899aabbcc");

nlohmann::json connections(int accounts, bool remindersEnabled)
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < accounts; ++i)
        list.push_back({{"id", i + 1}, {"email", "user@example.invalid"}, {"token_health", "expired"}});
    return {{"accounts", list},
            {"preferences", {{"reminders_enabled", remindersEnabled}, {"speaker_names_enabled", false}}}};
}

class PushRegistrationTest : public test::NotificationTest {
protected:
    void SetUp() override
    {
        NotificationTest::SetUp();
        server.on("GET", "/v1/calendar/connections", Reply::json(200, connections(1, true)));
        server.on("POST", registerPath, Reply::json(200, nlohmann::json::object()));
        server.on("POST", unregisterPath, Reply::json(200, nlohmann::json::object()));
    }

    qsizetype requestCount(const QByteArray &method, const QByteArray &path) const
    {
        return server.requests(method, path).size();
    }
    qsizetype registrations() const { return requestCount("POST", registerPath); }

    bool waitUntilIdle()
    {
        return test::waitUntil([this] { return !manager->registration().isRegistering(); });
    }
    bool waitUntilWaiting()
    {
        return test::waitUntil([this] { return clock.pendingSleeps() == 1; });
    }

    /// Drives the clock a second at a time, whenever something waits on it, and returns the
    /// clock's seconds since now at which `count()` reached 1, 2 … `total`.
    QList<qint64> secondsOfEvents(const std::function<qsizetype()> &count, qsizetype total)
    {
        const QDateTime start = clock.now();
        QList<qint64> seconds;
        QElapsedTimer limit;
        limit.start();
        while (seconds.size() < total && limit.elapsed() < 60'000) {
            if (count() > seconds.size())
                seconds.append(start.secsTo(clock.now()));
            else if (clock.pendingSleeps() > 0)
                clock.advance(std::chrono::seconds(1));
            else
                test::processEventsFor(std::chrono::milliseconds(2));
        }
        return seconds;
    }
};

TEST_F(PushRegistrationTest, TheTransportsTokenIsRegisteredOnceInLowerCaseHexadecimal)
{
    transport.answer = test::FakePushTransport::Answer::Token;
    transport.token = deviceToken;
    manager->refreshRegistration();

    ASSERT_TRUE(test::waitUntil([this] { return registrations() == 1; }));
    ASSERT_TRUE(waitUntilIdle());
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(registrations(), 1);
    // The first run asked for the token; the token's own run registered it.
    EXPECT_EQ(transport.requests, 1);
    EXPECT_EQ(requestCount("GET", "/v1/calendar/connections"), 2);

    const standin::RecordedRequest request = server.requests("POST", registerPath).first();
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer token-1"));
    EXPECT_EQ(request.header("X-Workspace-UUID"), QByteArray());
    const nlohmann::json body = request.jsonBody();
    ASSERT_TRUE(body.is_object());
    EXPECT_EQ(body.size(), 6u) << body.dump();
    EXPECT_EQ(body.value("platform", ""), "macos");
    EXPECT_EQ(body.value("bundle_id", ""), "io.tarnelo.Quendel");
    EXPECT_EQ(body.value("environment", ""), "production");
    EXPECT_EQ(QString::fromStdString(body.value("device_token", "")), deviceTokenText);
    EXPECT_EQ(QString::fromStdString(body.value("app_version", "")), QCoreApplication::applicationVersion());
    EXPECT_FALSE(body.value("os_version", "").empty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("[INFO] [push] Registered push device token for io.tarnelo.Quendel "
                                                 "(production)."))
                  .size(),
              1);
}

TEST_F(PushRegistrationTest, ATokenArrivingDuringARunIsRegisteredByANewRunAfterIt)
{
    auto gate = std::make_shared<standin::Gate>();
    server.once("GET", "/v1/calendar/connections", Reply::json(200, connections(1, true)).heldBy(gate));
    manager->refreshRegistration();
    ASSERT_TRUE(server.waitForRequests(1));

    Q_EMIT transport.deviceTokenReceived(deviceToken);
    manager->refreshRegistration(); // dropped: one run at a time
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requestCount(), 1);

    gate->release();
    ASSERT_TRUE(test::waitUntil([this] { return registrations() == 2; }));
    ASSERT_TRUE(waitUntilIdle());
    test::processEventsFor(std::chrono::milliseconds(100));
    QList<QByteArray> order;
    for (const standin::RecordedRequest &request : server.requests())
        order << request.method + ' ' + request.rawPath;
    // The running attempt finds the token and registers it; the token's own run does it again.
    EXPECT_EQ(order, (QList<QByteArray>{"GET /v1/calendar/connections", "POST /v1/push/register",
                                        "GET /v1/calendar/connections", "POST /v1/push/register"}));
    EXPECT_EQ(transport.requests, 0);
}

TEST_F(PushRegistrationTest, AFailingServiceIsAskedFourTimesFiveThirtyAndAHundredTwentySecondsApart)
{
    server.on("POST", registerPath, Reply::json(500, {{"message", "storage offline"}}));
    Q_EMIT transport.deviceTokenReceived(deviceToken);

    EXPECT_EQ(secondsOfEvents([this] { return registrations(); }, 4), (QList<qint64>{0, 5, 35, 155}));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(clock.pendingSleeps(), 0);
    clock.advance(std::chrono::hours(1));
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(registrations(), 4);
    const QStringList warnings = log.linesContaining(QStringLiteral("[WARNING] [push]"));
    EXPECT_EQ(warnings.size(), 4);
    for (const QString &line : warnings)
        EXPECT_TRUE(line.endsWith(QStringLiteral("Meeting push registration failed; retrying: storage offline")))
            << line.toStdString();
}

TEST_F(PushRegistrationTest, WithoutACalendarAccountOrWithRemindersOffNothingIsAskedOrSent)
{
    Q_EMIT transport.deviceTokenReceived(deviceToken);
    ASSERT_TRUE(test::waitUntil([this] { return registrations() == 1; }));
    ASSERT_TRUE(waitUntilIdle());
    for (const auto &[accounts, reminders] : {std::pair{0, true}, std::pair{1, false}}) {
        SCOPED_TRACE(std::to_string(accounts) + " accounts, reminders " + std::to_string(reminders));
        server.on("GET", "/v1/calendar/connections", Reply::json(200, connections(accounts, reminders)));
        const qsizetype fetches = requestCount("GET", "/v1/calendar/connections");
        const int transportRequests = transport.requests;
        manager->refreshRegistration();
        ASSERT_TRUE(test::waitUntil([&] { return requestCount("GET", "/v1/calendar/connections") == fetches + 1; }));
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(registrations(), 1);
        EXPECT_EQ(transport.requests, transportRequests);
        EXPECT_EQ(clock.pendingSleeps(), 0);
    }
    EXPECT_EQ(log.linesContaining(QStringLiteral("[WARNING]")).size(), 0);
}

TEST_F(PushRegistrationTest, WithoutANotificationServiceTheRunStopsWithOneWarning)
{
    notificationServer.reset();
    manager->refreshRegistration();
    ASSERT_TRUE(test::waitUntil([this] { return requestCount("GET", "/v1/calendar/connections") == 1; }));
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_EQ(transport.requests, 0);
    EXPECT_EQ(clock.pendingSleeps(), 0);
    const QStringList warnings = log.linesContaining(QStringLiteral("[WARNING] [push]"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("no desktop notification service is running")));
}

TEST_F(PushRegistrationTest, NobodySignedInRegistersNothing)
{
    signedIn = false;
    Q_EMIT transport.deviceTokenReceived(deviceToken);
    manager->refreshRegistration();
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(manager->registration().isRegistering());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(PushRegistrationTest, SignOutDuringARetryWaitEndsTheRunAndUnregistersWithTheSessionsToken)
{
    server.on("POST", registerPath, Reply::json(500, nlohmann::json::object()));
    Q_EMIT transport.deviceTokenReceived(deviceToken);
    EXPECT_EQ(secondsOfEvents([this] { return registrations(); }, 2), (QList<qint64>{0, 5}));
    ASSERT_TRUE(waitUntilWaiting());

    signedIn = false;
    manager->unregisterDevice(QStringLiteral("session-token"));
    EXPECT_TRUE(test::waitUntil([this] { return clock.pendingSleeps() == 0; }));
    ASSERT_TRUE(test::waitUntil([this] { return requestCount("POST", unregisterPath) == 1; }));

    const standin::RecordedRequest request = server.requests("POST", unregisterPath).first();
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer session-token"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.jsonBody(), (nlohmann::json{{"platform", "macos"},
                                                  {"bundle_id", "io.tarnelo.Quendel"},
                                                  {"environment", "production"},
                                                  {"device_token", deviceTokenText.toStdString()}}));
    clock.advance(std::chrono::hours(1));
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(registrations(), 2);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[WARNING] [push]")).size(), 2);
    EXPECT_EQ(manager->registration().deviceToken(), deviceTokenText) << "kept for the next sign-in";
}

TEST_F(PushRegistrationTest, UnregistrationNeedsADeviceTokenAndAnAccessToken)
{
    manager->unregisterDevice(QStringLiteral("session-token")); // no device token yet
    Q_EMIT transport.deviceTokenReceived(QByteArray());          // an empty token is no token
    manager->unregisterDevice(QStringLiteral("session-token"));
    Q_EMIT transport.deviceTokenReceived(deviceToken);
    signedIn = false;
    manager->unregisterDevice(std::nullopt);
    manager->unregisterDevice(QString());
    manager->unregisterDevice(QStringLiteral("last-session"));

    ASSERT_TRUE(test::waitUntil([this] { return requestCount("POST", unregisterPath) >= 1; }));
    test::processEventsFor(std::chrono::milliseconds(100));
    ASSERT_EQ(requestCount("POST", unregisterPath), 1);
    EXPECT_EQ(server.requests("POST", unregisterPath).first().header("Authorization"), QByteArray("Bearer last-session"));
    EXPECT_EQ(registrations(), 0);
}

TEST_F(PushRegistrationTest, FailuresOfTheTransportAreRetriedThreeTimes)
{
    transport.answer = test::FakePushTransport::Answer::Failure;
    manager->refreshRegistration();

    EXPECT_EQ(secondsOfEvents([this] { return qsizetype(transport.requests); }, 4), (QList<qint64>{0, 5, 35, 155}));
    ASSERT_TRUE(test::waitUntil(
        [this] { return log.linesContaining(QStringLiteral("Failed to register for remote notifications")).size() == 4; }));
    ASSERT_TRUE(waitUntilIdle());
    clock.advance(std::chrono::hours(1));
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(transport.requests, 4);
    EXPECT_EQ(clock.pendingSleeps(), 0);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[WARNING] [push] Failed to register for remote notifications: push "
                                                 "service unreachable"))
                  .size(),
              4);
}

TEST_F(PushRegistrationTest, OnLinuxNoTokenComesSoNothingIsRegistered)
{
    UnavailablePushTransport linuxTransport;
    PushNotificationManager linuxManager(*client, center, linuxTransport, clock);
    linuxManager.setIsAuthenticated([] { return true; });
    for (int run = 1; run <= 2; ++run) {
        linuxManager.refreshRegistration();
        ASSERT_TRUE(test::waitUntil([&] { return requestCount("GET", "/v1/calendar/connections") == run; }));
        ASSERT_TRUE(test::waitUntil([&] { return !linuxManager.registration().isRegistering(); }));
    }
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(registrations(), 0);
    EXPECT_EQ(clock.pendingSleeps(), 0);
    EXPECT_EQ(log.linesContaining(QStringLiteral("not available on Linux")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[WARNING]")).size(), 0);
}

TEST(PushRegistrationPayloadTest, AppVersionJoinsVersionAndBuildWhenBothAreKnown)
{
    const std::optional<QString> none;
    EXPECT_EQ(appVersionString(QStringLiteral("2.3"), QStringLiteral("118")), QStringLiteral("2.3 (118)"));
    EXPECT_EQ(appVersionString(QStringLiteral("2.3"), none), QStringLiteral("2.3"));
    EXPECT_EQ(appVersionString(none, QStringLiteral("118")), QStringLiteral("118"));
    EXPECT_EQ(appVersionString(none, none), none);
    EXPECT_FALSE(pushRegistrationPayload(QString()).has_value());
}

} // namespace
} // namespace quendel
