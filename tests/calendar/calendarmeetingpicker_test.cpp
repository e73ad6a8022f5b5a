// The meeting picker against the stand-in: which periods it offers and asks for, how pages arrive
// and are appended, what it shows when a load fails or finds nothing, and how it hands back a choice.

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "calendar/calendareventlistmodel.h"
#include "calendar/calendarmeetingpicker.h"
#include "eventpages.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using standin::Reply;

class CalendarMeetingPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp with client still null, and gtest then skips the test
        // body. The hosts are read after listen has succeeded.
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        server.on("GET", "/v1/calendar/events", [](const standin::RecordedRequest &request) {
            const std::string period = request.queryValue(QStringLiteral("period")).toStdString();
            const int offset = request.queryValue(QStringLiteral("offset")).toInt();
            return test::eventPage(period, offset, 2, offset == 0 ? std::optional<int>(2) : std::nullopt);
        });
    }

    // The callback writes into the fixture, so a picker must not outlive it. Tests keep theirs in
    // locals, which go before the fixture does.
    std::unique_ptr<CalendarMeetingPicker> makePicker(std::optional<double> start = std::nullopt,
                                                      std::optional<double> end = std::nullopt)
    {
        auto picker = std::make_unique<CalendarMeetingPicker>(*client, start, end, [this](const CalendarEvent &event) {
            chosen.append(event);
        });
        return picker;
    }
    // The picker has to count as loading already when this is called, otherwise the wait ends at
    // once. A timeout fails the test but returns from this helper only, so the caller runs on.
    static void waitForIdle(CalendarMeetingPicker &picker)
    {
        ASSERT_TRUE(test::waitUntil([&] { return !picker.isLoading(); }));
    }
    QList<standin::RecordedRequest> eventRequests() const { return server.requests("GET", "/v1/calendar/events"); }

    // Members are destroyed in reverse order, so the client goes before the token provider and the
    // server it was built from.
    standin::StandinServer server;
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    QList<CalendarEvent> chosen;
};

TEST_F(CalendarMeetingPickerTest, WithoutAStartOnlyUpcomingAndPastAreOfferedAndNothingIsWindowed)
{
    auto picker = makePicker();
    waitForIdle(*picker);
    // A period that is not offered has no button, and periodButton then gives null.
    EXPECT_FALSE(picker->periodButton(CalendarMeetingPicker::suggestedPeriod));
    ASSERT_TRUE(picker->periodButton(CalendarMeetingPicker::upcomingPeriod));
    ASSERT_TRUE(picker->periodButton(CalendarMeetingPicker::pastPeriod));
    EXPECT_FALSE(picker->periodButton(CalendarMeetingPicker::upcomingPeriod)->isChecked())
        << "the initial period matches no offered segment";
    ASSERT_EQ(eventRequests().size(), 1);
    // Copied, because eventRequests returns a temporary list.
    const standin::RecordedRequest first = eventRequests().first();
    EXPECT_EQ(first.queryValue(QStringLiteral("period")), QStringLiteral("upcoming"));
    EXPECT_FALSE(first.hasQueryItem(QStringLiteral("start_at")));
    EXPECT_FALSE(first.hasQueryItem(QStringLiteral("end_at")));
}

// The start 1700000123.7 is cut to whole seconds, not rounded to 1700000124. With no end given,
// end_at repeats the start. To the service this period is still "upcoming"; the window is what
// sets it apart.
TEST_F(CalendarMeetingPickerTest, SuggestedAsksForTheRecordingsWindowAndTheOthersDoNot)
{
    auto picker = makePicker(1'700'000'123.7);
    waitForIdle(*picker);
    EXPECT_TRUE(picker->periodButton(CalendarMeetingPicker::suggestedPeriod)->isChecked());
    const standin::RecordedRequest suggested = eventRequests().first();
    EXPECT_EQ(suggested.queryValue(QStringLiteral("period")), QStringLiteral("upcoming"));
    EXPECT_EQ(suggested.queryValue(QStringLiteral("start_at")), QStringLiteral("1700000123"));
    EXPECT_EQ(suggested.queryValue(QStringLiteral("end_at")), QStringLiteral("1700000123"));

    // Clicking the button covers its connection to the period change, which setPeriod alone would
    // leave out.
    picker->periodButton(CalendarMeetingPicker::pastPeriod)->click();
    waitForIdle(*picker);
    EXPECT_EQ(eventRequests().last().queryValue(QStringLiteral("period")), QStringLiteral("past"));
    EXPECT_FALSE(eventRequests().last().hasQueryItem(QStringLiteral("start_at")));
    EXPECT_EQ(test::eventIds(picker->events()), (QStringList{QStringLiteral("past-0"), QStringLiteral("past-1")}));
}

TEST_F(CalendarMeetingPickerTest, SwitchingPeriodsKeepsTheOldRowsUntilTheNewAnswerReplacesThem)
{
    auto picker = makePicker();
    waitForIdle(*picker);
    // Past is loaded first so that the old rows carry other ids than the upcoming ones that
    // replace them.
    picker->setPeriod(CalendarMeetingPicker::pastPeriod);
    waitForIdle(*picker);
    auto gate = std::make_shared<standin::Gate>();
    // Queued before the switch, so that the switch's own request takes it. It holds one event and
    // no next offset.
    server.once("GET", "/v1/calendar/events", test::eventPage("upcoming", 0, 1, std::nullopt).heldBy(gate));
    picker->setPeriod(CalendarMeetingPicker::upcomingPeriod);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // The request has reached the server but has no answer yet, so the past rows must still stand.
    EXPECT_EQ(test::eventIds(picker->events()), (QStringList{QStringLiteral("past-0"), QStringLiteral("past-1")}));
    gate->release();
    waitForIdle(*picker);
    EXPECT_EQ(test::eventIds(picker->events()), QStringList{QStringLiteral("upcoming-0")});
    EXPECT_EQ(picker->listView()->model()->rowCount(), 1) << "no further page, no Load more row";
}

TEST_F(CalendarMeetingPickerTest, LoadMoreAppendsTheNextPageOfTheSamePeriodOnce)
{
    auto picker = makePicker();
    // The switch comes while the first upcoming load may still be running; the wait covers both.
    picker->setPeriod(CalendarMeetingPicker::pastPeriod);
    waitForIdle(*picker);
    ASSERT_EQ(picker->nextOffset(), 2);
    QAbstractItemModel *rows = picker->listView()->model();
    // Two events plus the Load more row, which sits at index 2.
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_TRUE(rows->index(2, 0).data(CalendarEventListModel::IsLoadMoreRole).toBool());

    // Two quick presses: one page.
    const QRect loadMore = picker->listView()->visualRect(rows->index(2, 0));
    picker->show();
    QTest::mouseClick(picker->listView()->viewport(), Qt::LeftButton, {}, loadMore.center());
    // The click has already started the page, so this call must be dropped. If it were served too,
    // past-2 and past-3 would appear twice.
    picker->loadMore();
    waitForIdle(*picker);
    EXPECT_EQ(eventRequests().last().queryValue(QStringLiteral("period")), QStringLiteral("past"));
    EXPECT_EQ(eventRequests().last().queryValue(QStringLiteral("offset")), QStringLiteral("2"));
    EXPECT_EQ(test::eventIds(picker->events()), (QStringList{QStringLiteral("past-0"), QStringLiteral("past-1"),
                                                     QStringLiteral("past-2"), QStringLiteral("past-3")}));
    // The second page names no next offset, so there is nothing further to load.
    EXPECT_FALSE(picker->nextOffset());
}

TEST_F(CalendarMeetingPickerTest, APageOfAPeriodNoLongerShownIsNeverAppended)
{
    auto picker = makePicker();
    picker->setPeriod(CalendarMeetingPicker::pastPeriod);
    waitForIdle(*picker);

    // Load more is under way when the user switches period.
    auto morePage = std::make_shared<standin::Gate>();
    server.once("GET", "/v1/calendar/events", test::eventPage("past", 2, 2, std::nullopt).heldBy(morePage));
    picker->loadMore();
    ASSERT_TRUE(morePage->waitUntilHeld(1));
    picker->setPeriod(CalendarMeetingPicker::upcomingPeriod);
    // Waits for the rows themselves, since the older page is still held and must be let go only
    // once the new period is in place.
    ASSERT_TRUE(test::waitUntil([&] { return picker->events().size() == 2 && picker->events().first().id.startsWith(QStringLiteral("upcoming")); }));
    morePage->release();
    waitForIdle(*picker);
    // An appended late page would show here as past-2 and past-3 after the upcoming rows.
    EXPECT_EQ(test::eventIds(picker->events()), (QStringList{QStringLiteral("upcoming-0"), QStringLiteral("upcoming-1")}));

    // Load more pressed while a period switch is held: ignored.
    auto periodPage = std::make_shared<standin::Gate>();
    server.once("GET", "/v1/calendar/events", test::eventPage("past", 0, 2, 2).heldBy(periodPage));
    picker->setPeriod(CalendarMeetingPicker::pastPeriod);
    ASSERT_TRUE(periodPage->waitUntilHeld(1));
    // Counted once the switch's request is held, so that request is already included.
    const qsizetype before = eventRequests().size();
    picker->loadMore();
    EXPECT_EQ(eventRequests().size(), before);
    periodPage->release();
    waitForIdle(*picker);
    EXPECT_EQ(test::eventIds(picker->events()), (QStringList{QStringLiteral("past-0"), QStringLiteral("past-1")}));
}

TEST_F(CalendarMeetingPickerTest, EmptyAndFailedLoadsSayWhatHappenedWithoutLosingRows)
{
    // Queued before the picker exists, because its first load has to be the one that takes it.
    server.once("GET", "/v1/calendar/events", Reply::json(200, {{"events", json::array()}}));
    auto picker = makePicker();
    // A child widget reports isVisible only while its window is shown, so the label checks need
    // this.
    picker->show();
    waitForIdle(*picker);
    EXPECT_TRUE(picker->emptyLabel()->isVisible());
    EXPECT_EQ(picker->emptyLabel()->text(), QStringLiteral("No events found. Try Upcoming or Past."));

    picker->setPeriod(CalendarMeetingPicker::pastPeriod);
    waitForIdle(*picker);
    EXPECT_FALSE(picker->emptyLabel()->isVisible());
    server.once("GET", "/v1/calendar/events", Reply::json(500, {{"message", "Calendar is unavailable."}}));
    picker->loadMore();
    waitForIdle(*picker);
    EXPECT_EQ(test::eventIds(picker->events()), (QStringList{QStringLiteral("past-0"), QStringLiteral("past-1")}));
    // The failed page leaves the offset at 2, so pressing Load more again asks for the same page.
    EXPECT_EQ(picker->nextOffset(), 2);
    EXPECT_TRUE(picker->errorLabel()->isVisible());
    EXPECT_EQ(picker->errorLabel()->text(), QStringLiteral("Calendar is unavailable."));
    EXPECT_LT(picker->errorLabel()->y(), picker->listView()->y()) << "the error shows above the rows";

    // The queued failure is used up, so this retry falls through to the fixture's route and
    // succeeds.
    picker->loadMore();
    waitForIdle(*picker);
    EXPECT_FALSE(picker->error()) << "a successful load clears the error";
    EXPECT_FALSE(picker->errorLabel()->isVisible());
}

TEST_F(CalendarMeetingPickerTest, ARowIsChosenOnceAndCancelChoosesNothing)
{
    auto picker = makePicker();
    picker->show();
    waitForIdle(*picker);
    // Row 1 is the second event, hence the id upcoming-1 below.
    const QRect second = picker->listView()->visualRect(picker->listView()->model()->index(1, 0));
    QTest::mouseClick(picker->listView()->viewport(), Qt::LeftButton, {}, second.center());
    // The first click has already made the choice and closed the picker; a second one on the same
    // spot must not reach the callback.
    QTest::mouseClick(picker->listView()->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().id, QStringLiteral("upcoming-1"));
    EXPECT_FALSE(picker->isVisible());

    // This picker reports into the same list, so a size that stays at 1 shows that cancelling
    // added nothing.
    auto cancelled = makePicker();
    cancelled->show();
    waitForIdle(*cancelled);
    cancelled->cancelButton()->click();
    EXPECT_FALSE(cancelled->isVisible());
    EXPECT_EQ(chosen.size(), 1);
}

} // namespace
} // namespace quendel
