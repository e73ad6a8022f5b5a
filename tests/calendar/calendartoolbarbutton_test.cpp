// The toolbar's calendar button over the model and the stand-in: its label over the states and
// meetings, its minute timeline, its popover and connections sheet, and the refreshes it asks for.

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "calendarconnectionsanswer.h"
#include "calendar/calendartoolbarbutton.h"
#include "calendar/calendartoolbarmodel.h"
#include "calendar/calendartoolbarpopover.h"
#include "core/clock.h"
#include "standin/standinserver.h"
#include "testsupport.h"
#include "ui/design/plaintext.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceactionbutton.h"

#include <QDialog>
#include <QLabel>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using nlohmann::json;
using standin::Reply;
using State = CalendarToolbarModel::State;
using namespace std::chrono_literals;

// 17:00:00 UTC on 5 March 2026, a whole minute, so a tick counted from this moment and one on the
// clock's own minute boundary fall together.
const QDateTime start = QDateTime::fromSecsSinceEpoch(1'772'730'000, Qt::UTC);

json activeAccount()
{
    // Each inner pair opens with a string, so nlohmann reads the braces around the pairs as one
    // object; json::array keeps the outside a list, here of one account.
    return json::array({{{"id", 7}, {"email", "dana@example.com"}, {"token_health", "active"}}});
}

/// A meeting starting `minutes` from the fixture's start and lasting `length` minutes.
json meeting(const std::string &id, qint64 minutes, qint64 length = 30)
{
    // Whole seconds since the epoch. Negative minutes give a meeting already under way:
    // meeting("a", -10, 40) starts 600 s before the fixture's start and ends 1800 s after it.
    const qint64 at = start.toSecsSinceEpoch() + minutes * 60;
    return {{"id", id},         {"title", "Meeting " + id}, {"start_at", at}, {"end_at", at + length * 60},
            {"all_day", false}, {"eligible_for_reminder", true}, {"participants", json::array()}};
}

class CalendarToolbarButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs; resetting the two
        // empty pointers there does no harm.
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        server.on("GET", "/v1/calendar/connections", Reply::json(200, test::calendarConnectionsAnswer(activeAccount())));
        server.on("GET", "/v1/calendar/events", Reply::json(200, {{"events", json::array()}}));
        model = std::make_unique<CalendarToolbarModel>(*client, clock);
        button = std::make_unique<CalendarToolbarButton>(
            *model, clock,
            [this](QWidget *parent) {
                // The sheet deletes itself once closed, which is how connectionSheet() can become
                // null again after a reject().
                auto *sheet = new QDialog(parent);
                sheet->setAttribute(Qt::WA_DeleteOnClose);
                // open() returns at once, so the factory can hand the sheet to the button; exec()
                // would hold it here until the sheet closed.
                sheet->open();
                ++sheetsOpened;
                return sheet;
            },
            [this](const CalendarEvent &event) { recorded.append(event.id); }, [this] { ++calendarOpened; });
        button->setCanStartRecording(true);
        button->show();
    }

    void TearDown() override
    {
        // The button was built over the model and the model over the client, so they go in that
        // order. Doing it here, before the members are destroyed, lets the loop below run leftover
        // events while the client and server still exist.
        button.reset();
        model.reset();
        test::processEventsFor(20ms);
    }

    // Takes the bare array and wraps it as the endpoint does. It replaces the standing answer
    // only; the button shows the new meetings after the test's next refresh.
    void answerEvents(json events) { server.on("GET", "/v1/calendar/events", Reply::json(200, {{"events", std::move(events)}})); }
    // A refresh begins with the connections request, so this counts refreshes sent since the
    // fixture was set up.
    int connectionRequests() const { return int(server.requests("GET", "/v1/calendar/connections").size()); }

    standin::StandinServer server;
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    ManualClock clock{start};
    std::unique_ptr<CalendarToolbarModel> model;
    std::unique_ptr<CalendarToolbarButton> button;
    QStringList recorded;
    int calendarOpened = 0;
    int sheetsOpened = 0;
};

TEST_F(CalendarToolbarButtonTest, WithoutMeetingsTheLabelSaysTheState)
{
    struct LabelCase {
        const char *name;
        // Without a value no refresh is made, and the label is read as the model starts out.
        std::optional<Reply> connectionsAnswer;
        QString title;
    };
    // "loading" has to stay first: one button and one model go through all the cases, and after a
    // refresh the model is no longer in its starting state.
    const LabelCase cases[] = {
        {"loading", std::nullopt, QStringLiteral("Checking your calendar\u2026")},
        {"connected", Reply::json(200, test::calendarConnectionsAnswer(activeAccount())), QStringLiteral("You\u2019re all clear")},
        {"disconnected", Reply::json(200, test::calendarConnectionsAnswer(json::array())), QStringLiteral("Connect your calendar")},
        {"reconnect", Reply::json(200, test::calendarConnectionsAnswer(json::array({{{"id", 7}, {"token_health", "expired"}}}))),
         QStringLiteral("Let\u2019s reconnect your calendar")},
        {"unavailable", Reply::json(500, {{"message", "down"}}), QStringLiteral("Calendar needs a refresh")},
    };
    for (const LabelCase &label : cases) {
        SCOPED_TRACE(label.name);
        if (label.connectionsAnswer) {
            server.on("GET", "/v1/calendar/connections", *label.connectionsAnswer);
            // Forced, because the clock stands still here and an unforced refresh within a minute
            // of a success sends nothing.
            test::await(model->refresh(true));
        }
        EXPECT_EQ(button->title(), label.title);
        // Equal to the full title, so each of these state texts must fit the title's width
        // unshortened.
        EXPECT_EQ(button->shownTitle(), label.title);
        EXPECT_FALSE(button->subtitle());
        EXPECT_EQ(button->toolTip(), plainRichText(label.title));
        EXPECT_EQ(button->accessibleName(), QStringLiteral("Calendar, ") + label.title);
    }
}

TEST_F(CalendarToolbarButtonTest, TheLabelNamesTheFirstOfSevenMeetingsAndThePopoverGetsFour)
{
    // Out of order on purpose. "a" began 10 minutes ago and lasts 40, so it still runs and comes
    // first; by start the rest follow as b, c, d, e, f, g, and the popover's four end at "d".
    answerEvents(json::array({meeting("g", 420), meeting("c", 180), meeting("a", -10, 40), meeting("e", 300),
                              meeting("b", 60), meeting("f", 360), meeting("d", 240)}));
    test::await(model->refresh(true));
    EXPECT_EQ(button->title(), QStringLiteral("Meeting a"));
    ASSERT_TRUE(button->subtitle());
    EXPECT_FALSE(button->subtitle()->isEmpty());
    EXPECT_EQ(button->toolTip(), plainRichText(QStringLiteral("Meeting a \u00b7 ") + *button->subtitle()));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Calendar, Meeting a, ") + *button->subtitle());
    QStringList ids;
    for (const CalendarEvent &event : button->popover()->inputs().events)
        ids.append(event.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));

    // No end is given, so the meeting counts as upcoming through its start, 10 minutes ahead.
    answerEvents(json::array({{{"id", "long"},
                               {"title", std::string(200, 'W')},
                               {"start_at", start.toSecsSinceEpoch() + 600},
                               {"all_day", false},
                               {"eligible_for_reminder", false},
                               {"participants", json::array()}}}));
    test::await(model->refresh(true));
    EXPECT_EQ(button->title(), QString(200, QLatin1Char('W')));
    EXPECT_TRUE(button->shownTitle().endsWith(QChar(0x2026))) << "a long title gives way at its tail";
    // The width is that of the shortened text with its ellipsis, so the ellipsis too has to fit
    // within titleWidth.
    EXPECT_LE(QFontMetrics(Theme::uiFont(13, QFont::Medium)).horizontalAdvance(button->shownTitle()),
              CalendarToolbarButton::titleWidth);
    EXPECT_FALSE(button->subtitle()->endsWith(QChar(0x2026))) << "the time text stays whole";
}

TEST_F(CalendarToolbarButtonTest, AMeetingThatEndsMovesOnAtTheNextMinuteTickWithoutARefresh)
{
    answerEvents(json::array({meeting("now", -20, 20 + 1), meeting("next", 90)})); // "now" ends 60 s after the start
    test::await(model->refresh(true));
    ASSERT_EQ(button->title(), QStringLiteral("Meeting now"));
    // Counts requests on every path, so neither a connections nor an events request can slip by.
    const int requests = int(server.requests().size());
    clock.advance(30s);
    test::processEventsFor(20ms);
    EXPECT_EQ(button->title(), QStringLiteral("Meeting now"));
    // The clock now stands exactly at the end of "now", 60 s after the start; a meeting ending at
    // the moment itself is no longer upcoming.
    clock.advance(30s);
    // The tick reaches the button through the event loop, so the new title has to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return button->title() == QStringLiteral("Meeting next"); }))
        << "at the tick, the meeting that ended is gone";
    EXPECT_EQ(button->tickDate(), clock.now());
    EXPECT_EQ(int(server.requests().size()), requests) << "the label moved on without a refresh";
}

TEST_F(CalendarToolbarButtonTest, OpeningTwiceWithinAMinuteSendsNothingWhileTryAgainAndTheSheetForceARefresh)
{
    answerEvents(json::array({meeting("a", 10)}));
    test::await(model->refresh(true));
    ASSERT_EQ(connectionRequests(), 1);
    button->click();
    EXPECT_TRUE(button->isPresented());
    button->click();
    EXPECT_FALSE(button->isPresented()) << "a second click closes the popover";
    button->click();
    ASSERT_TRUE(button->isPresented());
    // Gives a request sent by mistake time to reach the server before the count is read. The
    // manual clock does not move meanwhile.
    test::processEventsFor(50ms);
    EXPECT_EQ(connectionRequests(), 1) << "both openings fall within a minute of the refresh";

    // "Try Again" refreshes at once, with the popover left open.
    server.once("GET", "/v1/calendar/connections", Reply::json(500, {{"message", "down"}}));
    // The failing answer serves this one request, the second in the count. The standing answer
    // then returns, so "Try Again" can succeed.
    test::await(model->refresh(true));
    ASSERT_EQ(model->state(), State::Unavailable);
    ASSERT_EQ(button->popover()->stateAction()->text(), QStringLiteral("Try Again"));
    button->popover()->stateAction()->click();
    // The server counts a request before the model has its answer, so the count alone would let
    // the state be read too early.
    ASSERT_TRUE(test::waitUntil([&] { return connectionRequests() == 3 && !model->isRefreshing(); }));
    EXPECT_TRUE(button->isPresented());
    EXPECT_EQ(model->state(), State::Connected);

    // The connections sheet, from the gear: the popover closes, and the sheet's close refreshes.
    button->popover()->connectionsButton()->click();
    EXPECT_FALSE(button->isPresented());
    ASSERT_TRUE(button->connectionSheet());
    EXPECT_EQ(sheetsOpened, 1);
    // The dialog hides at once but is deleted later by the event loop, hence the separate wait for
    // a null connectionSheet() at the end.
    button->connectionSheet()->reject();
    ASSERT_TRUE(test::waitUntil([&] { return connectionRequests() == 4; })) << "closing the sheet forces a refresh";
    ASSERT_TRUE(test::waitUntil([&] { return !button->connectionSheet(); }));
}

TEST_F(CalendarToolbarButtonTest, AClickClosesThePopoverOnAPickedMeetingAndTheNextOpeningShowsTheFirst)
{
    answerEvents(json::array({meeting("a", -5), meeting("b", 60), meeting("c", 120), meeting("d", 180)}));
    test::await(model->refresh(true));
    button->click();
    // Kept across the closings and openings below, which relies on the button reusing one popover.
    CalendarToolbarPopover *popover = button->popover();
    // The first meeting, "a", fills the details, so the rows hold the others: b, c, d. Row 1 is
    // therefore "c".
    ASSERT_EQ(popover->rows().size(), 3);
    popover->rows().at(1)->click();
    EXPECT_EQ(popover->sectionLabel()->text(), QStringLiteral("Event details"));
    EXPECT_EQ(popover->detailTitle()->text(), QStringLiteral("Meeting c"));
    EXPECT_TRUE(button->isPresented()) << "picking a row leaves the popover open";

    button->click();
    EXPECT_FALSE(button->isPresented());
    button->click();
    // Reopening drops the pick of "c" and returns to "a", which began 5 minutes ago and has 25 to
    // go.
    EXPECT_EQ(popover->sectionLabel()->text(), QStringLiteral("Happening now"));
    EXPECT_EQ(popover->detailTitle()->text(), QStringLiteral("Meeting a"));

    // Recording from the popover closes it and starts the picked meeting.
    popover->rows().at(0)->click();
    popover->recordButton()->click();
    EXPECT_FALSE(button->isPresented());
    // Row 0 is "b" again after the reopening, and the whole list is compared, so a second start
    // would show.
    EXPECT_EQ(recorded, QStringList{QStringLiteral("b")});
    button->click();
    popover->openCalendarButton()->click();
    EXPECT_FALSE(button->isPresented());
    EXPECT_EQ(calendarOpened, 1);

    // Set while the popover is closed; the next opening has to take it up.
    button->setCanStartRecording(false);
    button->click();
    EXPECT_FALSE(popover->recordButton()->isEnabled());
    EXPECT_EQ(popover->recordButton()->toolTip(), QStringLiteral("Finish your current recording first"));
}

} // namespace
} // namespace quendel
