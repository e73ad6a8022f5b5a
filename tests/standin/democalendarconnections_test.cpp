// The stand-in's consent step of a calendar connection, as a browser meets it: the address POST
// calendar/connections answers, the page there, and what "Allow" and "Deny" do.

#include "httpfetch.h"
#include "standin/democalendar.h"
#include "standin/democalendarconnections.h"
#include "standin/standinserver.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace quendel::test {
namespace {

using nlohmann::json;

class DemoCalendarConnectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        // The routes work on the calendar passed in here, which the fixture holds as a shared
        // pointer.
        standin::installCalendarRoutes(server, calendar);
    }

    /// The consent page's address and its state.
    std::pair<QUrl, QByteArray> startConnect()
    {
        // The client has to be named; a body of {} is answered with 400, as the last test shows.
        const FetchResult answer = fetch(network, "POST", encodedUrl(server.baseUrl(), "/v1/calendar/connections"),
                                         R"({"client":"macos"})", {{"Content-Type", "application/json"}});
        EXPECT_EQ(answer.status, 200);
        const QUrl page(QString::fromStdString(json::parse(answer.body.toStdString())["authorization_url"].get<std::string>()));
        // Cuts the six characters of "state=" and takes all the rest, so the state must be the
        // only parameter. It stays percent-encoded and can go into a form body unchanged.
        return {page, page.query(QUrl::FullyEncoded).mid(int(qstrlen("state="))).toUtf8()};
    }

    // Joins the form body without escaping, so the state must come already encoded, as
    // startConnect returns it.
    FetchResult answerConsent(const QByteArray &state, const QByteArray &choice)
    {
        return fetch(network, "POST", encodedUrl(server.baseUrl(), "/calendar/consent"), "state=" + state + "&choice=" + choice,
                     {{"Content-Type", "application/x-www-form-urlencoded"}});
    }

    int accountCount()
    {
        const FetchResult answer = fetch(network, "GET", encodedUrl(server.baseUrl(), "/v1/calendar/connections"));
        return int(json::parse(answer.body.toStdString())["accounts"].size());
    }

    standin::StandinServer server;
    std::shared_ptr<standin::DemoCalendar> calendar = std::make_shared<standin::DemoCalendar>();
    QNetworkAccessManager network;
};

TEST_F(DemoCalendarConnectionsTest, AllowConnectsASecondAccountAndSendsTheBrowserBackOnce)
{
    const auto [page, state] = startConnect();
    EXPECT_EQ(page.toString(QUrl::RemoveQuery), server.baseUrl().toString() + QStringLiteral("/calendar/consent"));
    // Opening the page must not use up the state, since the answer below still needs it.
    const FetchResult shown = fetch(network, "GET", page);
    EXPECT_EQ(shown.status, 200);
    EXPECT_TRUE(shown.body.contains("value=\"" + state + "\""));
    EXPECT_TRUE(shown.body.contains(">Allow<"));

    const FetchResult allowed = answerConsent(state, "allow");
    EXPECT_EQ(allowed.status, 302);
    // The redirect is reported and not followed, so the address meant for the application can be
    // compared.
    EXPECT_EQ(allowed.location, "quendel://calendar/connected?state=" + state);
    EXPECT_EQ(accountCount(), 2);
    EXPECT_EQ(answerConsent(state, "allow").status, 400) << "a state is used once";
    // The calendar's own first account and the one just allowed; the repeated answer must not add
    // a third.
    EXPECT_EQ(accountCount(), 2);
}

TEST_F(DemoCalendarConnectionsTest, DenyAndUnknownStatesConnectNothing)
{
    const auto [page, state] = startConnect();
    // Denying ends on a page with status 200, not with a redirect to the application.
    EXPECT_EQ(answerConsent(state, "deny").status, 200);
    EXPECT_EQ(answerConsent("made-up", "allow").status, 400);
    EXPECT_EQ(fetch(network, "GET", encodedUrl(server.baseUrl(), "/calendar/consent?state=made-up")).status, 400);
    EXPECT_EQ(fetch(network, "POST", encodedUrl(server.baseUrl(), "/v1/calendar/connections"), "{}",
                    {{"Content-Type", "application/json"}})
                  .status,
              400);
    // Still the single account the calendar starts with, after a denial, two made-up states and a
    // refused start.
    EXPECT_EQ(accountCount(), 1);
}

} // namespace
} // namespace quendel::test
