#pragma once

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "calendar/calendarconnectionview.h"
#include "core/clock.h"
#include "core/notificationhub.h"
#include "platform/deeplinks/deeplinkrouter.h"
#include "standin/democalendar.h"
#include "standin/democalendarconnections.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QList>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace quendel::test {

/// A connection view against the stand-in's demo calendar, with a recording browser opener, a
/// deep-link router of its own and a driven clock; counts the hub's connection-changed posts.
class CalendarConnectionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        standin::installCalendarRoutes(server, calendar);
        standin::installCalendarConnectionRoutes(server, connections);
        QObject::connect(&NotificationHub::instance(), &NotificationHub::notified, &hubWatcher,
                         [this](const QString &name) {
                             if (name == Notifications::calendarConnectionChanged)
                                 ++changes;
                         });
    }

    void TearDown() override
    {
        // Requests of views already gone may still be asking for a token: let them end before
        // the token provider and the client go.
        processEventsFor(std::chrono::milliseconds(50));
    }

    CalendarConnectionView::Environment environment()
    {
        CalendarConnectionView::Environment result = CalendarConnectionView::Environment::standard();
        result.flow.openBrowser = [this](const QUrl &address) {
            opened.append(address);
            return true;
        };
        result.flow.links = &router;
        result.flow.clock = &clock;
        return result;
    }

    /// A shown view whose first load has answered.
    std::unique_ptr<CalendarConnectionView> loadedView(bool embedded = false)
    {
        auto view = std::make_unique<CalendarConnectionView>(*client, embedded, environment());
        view->resize(560, 640);
        view->show();
        EXPECT_TRUE(waitUntil([&] { return !view->isLoading() && view->connection().has_value(); }));
        return view;
    }

    int requestCount(const QByteArray &method, const QByteArray &path) const
    {
        return int(server.requests(method, path).size());
    }

    standin::StandinServer server;
    FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    std::shared_ptr<standin::DemoCalendar> calendar = std::make_shared<standin::DemoCalendar>();
    std::shared_ptr<standin::DemoCalendarConnections> connections
        = std::make_shared<standin::DemoCalendarConnections>(calendar);
    DeepLinkRouter router;
    ManualClock clock;
    QList<QUrl> opened;
    QObject hubWatcher;
    int changes = 0;
};

} // namespace quendel::test
