// The meeting link of an open transcript: what it shows after loading, and where a link's new
// title goes.

#include "calendar/calendarrecordinglinkview.h"

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace quendel {
namespace {

using nlohmann::json;
using standin::Reply;

class CalendarRecordingLinkViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
    }

    std::unique_ptr<CalendarRecordingLinkView> makeView(const QString &uuid = QStringLiteral("t-1"))
    {
        auto view = std::make_unique<CalendarRecordingLinkView>(
            *client, uuid, true, [this](const QString &transcript, const QString &title) { renames << std::pair(transcript, title); });
        view->show();
        return view;
    }

    standin::StandinServer server;
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    QList<std::pair<QString, QString>> renames;
};

TEST_F(CalendarRecordingLinkViewTest, ShowsTheLinkedMeetingOrTheFailureAndNothingOtherwise)
{
    server.once("GET", "/v1/calendar/recordings/t-1",
                Reply::json(200, {{"meeting", {{"id", "e-1"}, {"title", "Team stand-up"}, {"start_at", 1765875600}}},
                                  {"can_edit", true}}));
    auto linked = makeView();
    ASSERT_TRUE(test::waitUntil([&] { return linked->link().has_value(); }));
    EXPECT_EQ(linked->meetingTitleText(), QStringLiteral("Team stand-up"));
    EXPECT_TRUE(linked->isVisible());

    server.once("GET", "/v1/calendar/recordings/t-1", Reply::json(200, {{"can_edit", true}}));
    auto unlinked = makeView();
    ASSERT_TRUE(test::waitUntil([&] { return unlinked->link().has_value(); }));
    EXPECT_EQ(unlinked->meetingTitleText(), QString());
    EXPECT_FALSE(unlinked->isVisible()) << "nothing to show takes no room";

    server.once("GET", "/v1/calendar/recordings/t-1", Reply::json(500, {{"message", "Calendar is resting."}}));
    auto failed = makeView();
    ASSERT_TRUE(test::waitUntil([&] { return failed->message().has_value(); }));
    EXPECT_FALSE(failed->link().has_value());
    EXPECT_EQ(*failed->message(), QStringLiteral("Calendar is resting."));
    EXPECT_TRUE(failed->isVisible());
    EXPECT_TRUE(renames.isEmpty()) << "loading never renames";
}

TEST_F(CalendarRecordingLinkViewTest, ALinkRenamesItsOwnTranscriptOnceEvenAfterTheViewWent)
{
    server.on("GET", "/v1/calendar/recordings/{id}", Reply::json(200, {{"can_edit", true}}));
    const auto gate = std::make_shared<standin::Gate>();
    server.once("PUT", "/v1/calendar/recordings/{id}",
                Reply::json(200, {{"meeting", {{"id", "e-1"}, {"title", "Weekly sync"}}},
                                  {"can_edit", true},
                                  {"renamed_title", "Weekly sync"}})
                    .heldBy(gate));
    auto view = makeView(QStringLiteral("t-7"));
    view->linkMeeting(QStringLiteral("e-1"));
    EXPECT_TRUE(view->isBusy());
    view->linkMeeting(QStringLiteral("e-2"));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    test::processEventsFor(std::chrono::milliseconds(50));
    ASSERT_EQ(server.requests("PUT", "/v1/calendar/recordings/{id}").size(), 1) << "a second link while busy sends nothing";
    EXPECT_EQ(server.requests("PUT", "/v1/calendar/recordings/{id}").first().jsonBody().dump().find("e-2"),
              std::string::npos);

    view.reset();
    gate->release();
    ASSERT_TRUE(test::waitUntil([&] { return !renames.isEmpty(); }));
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(renames, (QList<std::pair<QString, QString>>{{QStringLiteral("t-7"), QStringLiteral("Weekly sync")}}));
}

TEST_F(CalendarRecordingLinkViewTest, TheTimeTextShowsTheEndDateOnlyOnAnotherDay)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const double start = QDateTime(QDate(2026, 3, 2), QTime(9, 0)).toSecsSinceEpoch();
    CalendarMeetingLink meeting{QStringLiteral("e-1"), QStringLiteral("Planning"), std::nullopt, std::nullopt};
    EXPECT_FALSE(CalendarRecordingLinkView::timeText(meeting, english).has_value());
    meeting.startAt = start;
    const QString alone = *CalendarRecordingLinkView::timeText(meeting, english);
    meeting.endAt = start;
    EXPECT_EQ(CalendarRecordingLinkView::timeText(meeting, english), alone) << "an end not after the start";
    meeting.endAt = start + 1800;
    const QString sameDay = *CalendarRecordingLinkView::timeText(meeting, english);
    EXPECT_TRUE(sameDay.startsWith(alone + QStringLiteral(" – "))) << sameDay.toStdString();
    EXPECT_FALSE(sameDay.mid(alone.size()).contains(QStringLiteral("/"))) << sameDay.toStdString();
    meeting.endAt = start + 86400;
    const QString nextDay = *CalendarRecordingLinkView::timeText(meeting, english);
    EXPECT_TRUE(nextDay.mid(alone.size()).contains(QStringLiteral("3/3/26"))) << nextDay.toStdString();
}

} // namespace
} // namespace quendel
