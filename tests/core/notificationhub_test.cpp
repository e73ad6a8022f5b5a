#include "core/notificationhub.h"

#include "testsupport.h"

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

using namespace quendel;

TEST(NotificationHub, DeliversOnTheMainThreadFromAnyThread)
{
    auto &hub = NotificationHub::instance();
    QSignalSpy spy(&hub, &NotificationHub::notified);
    hub.post(Notifications::collectionsDidChange);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("quendel.collectionsDidChange"));

    Qt::HANDLE deliveredOn = nullptr;
    auto connection = QObject::connect(&hub, &NotificationHub::notified, [&] { deliveredOn = QThread::currentThreadId(); });
    QThread *poster = QThread::create([&hub] {
        hub.post(Notifications::transcriptionDidFinish, {{QStringLiteral("id"), QStringLiteral("t1")}});
    });
    poster->start();
    poster->wait();
    delete poster;
    ASSERT_TRUE(test::waitUntil([&] { return spy.count() == 2; }));
    EXPECT_EQ(spy.at(1).at(1).toMap().value(QStringLiteral("id")).toString(), QStringLiteral("t1"));
    EXPECT_EQ(deliveredOn, QThread::currentThreadId());
    QObject::disconnect(connection);
}
