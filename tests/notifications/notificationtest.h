#pragma once

#include "api/endpoints/endpointtestsupport.h"
#include "core/clock.h"
#include "fakepushtransport.h"
#include "fakerecordingentry.h"
#include "notifications/pushnotificationmanager.h"
#include "platform/notifications/desktopnotificationcenter.h"
#include "privatesessionbus.h"
#include "testnotificationserver.h"

#include <memory>

namespace quendel::test {

/// The notification manager of a signed-in user with a team workspace selected, against a fresh
/// stand-in service and a notification service of its own on a private session bus, with a
/// driven clock, a fake push transport and a fake recording flow.
class NotificationTest : public EndpointTest {
protected:
    void SetUp() override
    {
        EndpointTest::SetUp();
        center.setFrontmostCheck([this] { return frontmost; });
        manager = std::make_unique<PushNotificationManager>(*client, center, transport, clock);
        manager->setIsAuthenticated([this] { return signedIn; });
        manager->setCanOpenMeeting([this] { return canOpenMeeting; });
        manager->setRecordingEntry(&entry);
        manager->setBringToFront([this](const QString &token) { broughtToFront << token; });
        manager->setOpenURL([this](const QUrl &url) {
            opened << url;
            return openSucceeds;
        });
        manager->start();
    }

    PrivateSessionBus bus;
    std::unique_ptr<TestNotificationServer> notificationServer
        = std::make_unique<TestNotificationServer>(bus.connect(QStringLiteral("notification-server")));
    DesktopNotificationCenter center{bus.connect(QStringLiteral("application"))};
    FakePushTransport transport;
    ManualClock clock;
    FakeRecordingEntry entry;
    std::unique_ptr<PushNotificationManager> manager;

    bool signedIn = true;
    bool canOpenMeeting = true;
    bool frontmost = false;
    bool openSucceeds = true;
    QStringList broughtToFront;
    QList<QUrl> opened;
};

} // namespace quendel::test
