/*
 * Checks that a push transport without a push service stays quiet: two registrations yield neither
 * a token nor a failure, and one log line between them.
 */
#include "platform/notifications/unavailablepushtransport.h"

#include "logcapture.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quendel {
namespace {

TEST(UnavailablePushTransportTest, NeverAnswersAndSaysSoOnce)
{
    test::LogCapture log;
    UnavailablePushTransport transport;
    QSignalSpy tokens(&transport, &PushTransport::deviceTokenReceived);
    QSignalSpy failures(&transport, &PushTransport::registrationFailed);

    transport.registerForRemoteNotifications();
    transport.registerForRemoteNotifications();
    // Running events for 50 ms lets the spies also catch a signal that is emitted later from the
    // event loop.
    test::processEventsFor(std::chrono::milliseconds(50));

    EXPECT_EQ(tokens.size(), 0);
    EXPECT_EQ(failures.size(), 0);
    const QStringList lines = log.linesContaining(QStringLiteral("[push]"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("[INFO] [push] Remote push notifications are not available on Linux")));
}

} // namespace
} // namespace quendel
