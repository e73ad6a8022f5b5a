/*
 * Runs the notification center against a test server on a private session bus, and compares what
 * the server received with the responses the center reports. The fixture connects both and
 * collects the responses in one list, which the tests count. Signals cross the bus asynchronously,
 * so tests that expect no further response call settleSignals first: it sends one more
 * notification through the same path and waits for its answer.
 */
#include "platform/notifications/desktopnotificationcenter.h"

#include "privatesessionbus.h"
#include "testnotificationserver.h"
#include "testsupport.h"

#include <QDBusMessage>
#include <gtest/gtest.h>
#include <memory>

namespace quendel {
namespace {

// The last field decides whether a dismissal by the user is reported as a response: false here,
// true for the reminder. The dismissal test relies on that difference.
const NotificationCategory prompt{QStringLiteral("PROMPT"),
                                  {{QStringLiteral("RECORD"), QStringLiteral("Record"), true},
                                   {QStringLiteral("JOIN"), QStringLiteral("Join"), true}},
                                  false};
const NotificationCategory reminder{QStringLiteral("REMINDER"),
                                    {{QStringLiteral("STOP"), QStringLiteral("Stop"), true}},
                                    true};

NotificationContent contentOf(const NotificationCategory &category, QVariantMap userInfo = {})
{
    return NotificationContent{category.identifier, QStringLiteral("Standup"), QStringLiteral("Starts now"),
                               std::move(userInfo), false};
}

class DesktopNotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        center.setNotificationCategories({prompt, reminder});
        // With the application not in front, post shows a notification whatever the foreground
        // rule says.
        center.setFrontmostCheck([] { return false; });
        QObject::connect(&center, &DesktopNotificationCenter::responseReceived,
                         [this](const NotificationResponse &response) { responses.append(response); });
    }

    uint post(NotificationContent content)
    {
        const std::optional<uint> id = test::await(center.post(std::move(content)));
        EXPECT_TRUE(id.has_value());
        // The server's ids start at 41, so the 0 returned after a failed post matches none of its
        // notifications.
        return id.value_or(0);
    }

    /// Posts one more notification and answers it; once its answer is in, every signal sent before
    /// it has been handled too.
    void settleSignals()
    {
        const uint sentinel = post(contentOf(prompt, {{QStringLiteral("sentinel"), true}}));
        const qsizetype before = responses.size();
        server->invokeAction(sentinel, NotificationResponse::defaultActionIdentifier);
        ASSERT_TRUE(test::waitUntil([&] { return responses.size() > before; }));
        // Taking the sentinel's answer out again leaves only the test's own responses to count.
        // Had a stray response come last instead, it would lack the sentinel key and fail here.
        ASSERT_TRUE(responses.takeLast().userInfo.value(QStringLiteral("sentinel")).toBool());
    }

    // Members are built from top to bottom: the server owns the service name before the center is
    // created, and the bus, declared first, is destroyed last.
    test::PrivateSessionBus bus;
    std::unique_ptr<test::TestNotificationServer> server
        = std::make_unique<test::TestNotificationServer>(bus.connect(QStringLiteral("notification-server")));
    DesktopNotificationCenter center{bus.connect(QStringLiteral("application"))};
    QList<NotificationResponse> responses;
};

TEST_F(DesktopNotificationCenterTest, PostOffersTheCategoryButtonsAndAClickOnTheNotification)
{
    const uint id = post(contentOf(prompt));
    NotificationContent withSound = contentOf(reminder);
    withSound.playsSound = true;
    post(withSound);

    const auto shown = server->notifications();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].id, id);
    EXPECT_EQ(shown[0].appName, QStringLiteral("Quendel"));
    EXPECT_EQ(shown[0].summary, QStringLiteral("Standup"));
    EXPECT_EQ(shown[0].body, QStringLiteral("Starts now"));
    // Actions travel as a flat list of keys and labels in turn: two category buttons and the
    // default action for a click on the notification itself make six strings.
    EXPECT_EQ(shown[0].actions, (QStringList{QStringLiteral("RECORD"), QStringLiteral("Record"), QStringLiteral("JOIN"),
                                             QStringLiteral("Join"), QStringLiteral("default"), QStringLiteral("Open")}));
    EXPECT_EQ(shown[0].hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("io.tarnelo.Quendel"));
    EXPECT_FALSE(shown[0].hints.contains(QStringLiteral("sound-name")));
    EXPECT_EQ(shown[0].expireTimeout, -1);
    EXPECT_EQ(shown[1].actions,
              (QStringList{QStringLiteral("STOP"), QStringLiteral("Stop"), QStringLiteral("default"), QStringLiteral("Open")}));
    EXPECT_TRUE(shown[1].hints.contains(QStringLiteral("sound-name")));
}

TEST_F(DesktopNotificationCenterTest, AnActionAnswersOnceWithTheValuesAndTheActivationToken)
{
    const QVariantMap values{{QStringLiteral("type"), QStringLiteral("meeting")}, {QStringLiteral("n"), 7}};
    const uint id = post(contentOf(reminder, values));

    // Given a token, the server emits ActivationToken before ActionInvoked, so the center has to
    // keep the token until the action arrives to report both in one response.
    server->invokeAction(id, QStringLiteral("STOP"), QStringLiteral("activation-1"));
    ASSERT_TRUE(test::waitUntil([&] { return responses.size() == 1; }));
    EXPECT_EQ(responses[0].actionIdentifier, QStringLiteral("STOP"));
    EXPECT_EQ(responses[0].userInfo, values);
    EXPECT_EQ(responses[0].activationToken, QStringLiteral("activation-1"));

    // Servers close a notification after its action: that is no dismissal, and no second answer.
    server->close(id, 2);
    server->invokeAction(id, QStringLiteral("STOP"));
    settleSignals();
    EXPECT_EQ(responses.size(), 1);
}

TEST_F(DesktopNotificationCenterTest, OnlyAUserDismissalOfACategoryThatAsksForItIsAnswered)
{
    struct Case {
        const NotificationCategory *category;
        uint reason;
        bool answered;
    };
    const Case cases[] = {
        {&reminder, 2, true},  // dismissed by the user
        {&reminder, 1, false}, // expired
        {&reminder, 3, false}, // closed by a call
        {&reminder, 4, false},
        {&prompt, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category->identifier.toStdString() + " reason " + std::to_string(c.reason));
        responses.clear();
        const uint id = post(contentOf(*c.category, {{QStringLiteral("id"), 1}}));
        server->close(id, c.reason);
        // Without this wait, the cases that expect no response could pass before the close signal
        // had been delivered.
        settleSignals();
        ASSERT_EQ(responses.size(), c.answered ? 1 : 0);
        if (c.answered) {
            EXPECT_EQ(responses[0].actionIdentifier, NotificationResponse::dismissActionIdentifier);
            EXPECT_EQ(responses[0].userInfo.value(QStringLiteral("id")), 1);
        }
    }
}

TEST_F(DesktopNotificationCenterTest, SignalsFromOtherSendersOrAboutOtherNotificationsAreIgnored)
{
    const uint id = post(contentOf(prompt));
    QDBusConnection intruder = bus.connect(QStringLiteral("intruder"));
    // The forged signal carries the right path, interface, member and a live id. Only its sender
    // differs, so that is all the center can reject it by.
    QDBusMessage forged = QDBusMessage::createSignal(DesktopNotificationCenter::objectPath,
                                                     DesktopNotificationCenter::interfaceName,
                                                     QStringLiteral("ActionInvoked"));
    forged << id << QStringLiteral("RECORD");
    ASSERT_TRUE(intruder.send(forged));
    // Ids count up from 41, so adding 1000 gives one the server has not handed out.
    server->invokeAction(id + 1000, QStringLiteral("RECORD"));

    server->invokeAction(id, QStringLiteral("JOIN"));
    ASSERT_TRUE(test::waitUntil([&] { return !responses.isEmpty(); }));
    settleSignals();
    // An accepted forgery would show up as a second response or as RECORD in place of JOIN.
    ASSERT_EQ(responses.size(), 1);
    EXPECT_EQ(responses[0].actionIdentifier, QStringLiteral("JOIN"));
}

TEST_F(DesktopNotificationCenterTest, WithdrawnNotificationsAreClosedAndAnsweredNoMore)
{
    const uint first = post(contentOf(reminder));
    const uint second = post(contentOf(reminder));
    const uint third = post(contentOf(reminder));

    center.withdraw(first);
    center.removeAllDeliveredNotifications();
    // One close call comes from withdraw and two from removing the rest, so a second call for the
    // first id would make the count wrong. The order of the last two is left open.
    ASSERT_TRUE(test::waitUntil([&] { return server->closeCalls().size() == 3; }));
    EXPECT_EQ(server->closeCalls().first(), first);
    EXPECT_TRUE(server->closeCalls().contains(second));
    EXPECT_TRUE(server->closeCalls().contains(third));
    EXPECT_TRUE(center.deliveredNotifications().isEmpty());

    // The server has already reported both ids closed with reason 3. A dismissal and an action
    // sent after that would still produce responses if the center went on tracking them.
    server->close(second, 2);
    server->invokeAction(third, QStringLiteral("STOP"));
    settleSignals();
    EXPECT_TRUE(responses.isEmpty());
}

TEST_F(DesktopNotificationCenterTest, InFrontOnlyWhatTheForegroundRuleAllowsIsShown)
{
    struct Case {
        bool frontmost;
        bool ruleAllows;
        bool shown;
    };
    // In front, the rule decides. Otherwise even a refusing rule does not hold the notification
    // back, as the first case shows.
    for (const Case &c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true}}) {
        SCOPED_TRACE(std::to_string(c.frontmost) + std::to_string(c.ruleAllows));
        // Both callbacks refer to variables of this round, so each round has to set them again
        // before it posts.
        center.setFrontmostCheck([&c] { return c.frontmost; });
        QVariantMap seen;
        center.setForegroundRule([&](const QVariantMap &userInfo) {
            seen = userInfo;
            return c.ruleAllows;
        });
        // The server keeps the notifications of earlier rounds, so only the difference tells what
        // this one added.
        const qsizetype before = server->notifications().size();
        // A suppressed notification yields no id. The fixture's post helper expects one, so the
        // center is called directly.
        const std::optional<uint> id = test::await(center.post(contentOf(prompt, {{QStringLiteral("k"), 1}})));
        EXPECT_EQ(id.has_value(), c.shown);
        EXPECT_EQ(server->notifications().size() - before, c.shown ? 1 : 0);
        if (c.frontmost) {
            EXPECT_EQ(seen.value(QStringLiteral("k")), 1);
        }
    }
}

TEST_F(DesktopNotificationCenterTest, AServerThatReadsMarkupGetsTheBodyEscaped)
{
    // The old server has to give up the service name first. Assigning the new one directly would
    // construct it while the name was still taken, and its registration would fail.
    server.reset();
    server = std::make_unique<test::TestNotificationServer>(
        bus.connect(QStringLiteral("markup-server")), QStringList{QStringLiteral("actions"), QStringLiteral("body-markup")});
    NotificationContent content = contentOf(prompt);
    content.body = QStringLiteral("<a href=\"x\">Q&A</a>");
    post(content);
    ASSERT_EQ(server->notifications().size(), 1);
    EXPECT_EQ(server->notifications()[0].body, QStringLiteral("&lt;a href=&quot;x&quot;&gt;Q&amp;A&lt;/a&gt;"));
}

TEST_F(DesktopNotificationCenterTest, AuthorizationFollowsWhetherANotificationServiceRuns)
{
    EXPECT_TRUE(test::await(center.requestAuthorization()));
    // Destroying the server releases the service name. The same center must now answer false, so
    // it cannot reuse its earlier answer.
    server.reset();
    EXPECT_FALSE(test::await(center.requestAuthorization()));
}

} // namespace
} // namespace quendel
