// The agenda's loads against the stand-in, with pages held at the gate: which answer is applied
// when loads overlap (a period switch, a second "Load more", the application becoming active, a
// refresh during a further page), what a failed page keeps, and what the sheets start.

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "calendar/calendaragendaeventrow.h"
#include "calendar/calendaragendapanel.h"
#include "calendar/calendareventdetail.h"
#include "calendar/calendarview.h"
#include "core/clock.h"
#include "eventpages.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"
#include "ui/design/activityindicator.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using standin::Gate;
using standin::Reply;

// Serves both as the clock's time and as the start of each page's event 0, so the "upcoming"
// events really lie at or after the agenda's present.
constexpr qint64 now = 1'772'730'000;

// Fixes the start of the shared page builder to `now`: event N runs from `now` + N * 3600 for half
// an hour.
standin::Reply page(const std::string &prefix, int first, int count, std::optional<int> next)
{
    return test::eventPage(prefix, first, count, next, now);
}

// The ids that `page` produces for the same arguments: `ids("upcoming", 2, 2)` gives "upcoming-2"
// and "upcoming-3".
QStringList ids(const char *prefix, int first, int count)
{
    QStringList list;
    for (int index = first; index < first + count; ++index)
        list << QStringLiteral("%1-%2").arg(QString::fromLatin1(prefix)).arg(index);
    return list;
}

class CalendarViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application is active before the agenda shows and stays so: only the tests' own
        // state changes reach the agenda, not the windows of the tests before.
        anchor.show();
        anchor.activateWindow();
        // A window that does not become active ends the set-up here, and the test body is then not
        // run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&anchor));
        ASSERT_TRUE(test::waitUntil([] { return qGuiApp->applicationState() == Qt::ApplicationActive; }));
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        // By default: two events a page, a next page after the first.
        server.on("GET", "/v1/calendar/events", [](const standin::RecordedRequest &request) {
            // The answer echoes the requested period and offset in its ids, so the events shown
            // reveal which request they came from. Offset 0 announces 2 as the next one, and
            // offset 2 announces none, so the default agenda ends after four events.
            const std::string period = request.queryValue(QStringLiteral("period")).toStdString();
            const int offset = request.queryValue(QStringLiteral("offset")).toInt();
            return page(period, offset, 2, offset == 0 ? std::optional<int>(2) : std::nullopt);
        });
        // Looking up a single event fails by default; the test that opens a detail expects it to
        // show and to record all the same.
        server.on("GET", "/v1/calendar/events/{id}", Reply::json(404, {{"message", "No such event."}}));
    }

    // Only constructs the agenda, so that a test can look at it before its first load; `showView`
    // is for the others.
    void makeView()
    {
        view = std::make_unique<CalendarView>(
            *client, [this](const CalendarEvent &event) {
                // Noted at the moment of the call, because afterwards it could no longer be told
                // whether the sheet closed before or after the recording began.
                recordedWhileSheetOpen.append(view->detailSheet() != nullptr);
                recorded.append(event.id);
            },
            [this](QWidget *parent) -> QDialog * {
                // A plain dialog takes the place of the connection sheet. `open()` returns at
                // once, so the test goes on while the sheet is up, and the dialog deletes itself
                // when closed.
                auto *sheet = new QDialog(parent);
                sheet->setAttribute(Qt::WA_DeleteOnClose);
                sheet->open();
                ++sheetsOpened;
                return sheet;
            },
            QUrl(QStringLiteral("https://app.example.invalid")), clock);
        // Leaves the activation with `anchor`; otherwise showing the agenda could change the
        // application's state and add a load that no test asked for.
        view->setAttribute(Qt::WA_ShowWithoutActivating);
        view->resize(900, 700);
    }
    void showView()
    {
        makeView();
        view->show();
    }
    // Returns at once if nothing is loading, so the load has to have begun before the call. A
    // timeout is reported as a failure but ends only this helper, not the test that called it.
    void waitForIdle() { ASSERT_TRUE(test::waitUntil([&] { return !view->isLoading(); })); }
    QList<standin::RecordedRequest> eventRequests() const { return server.requests("GET", "/v1/calendar/events"); }
    // Needs at least one request to have arrived, as `last()` must not be called on an empty list.
    QString lastOffset() const { return eventRequests().last().queryValue(QStringLiteral("offset")); }

    // The order of these members matters: they are destroyed from the bottom up, so the view goes
    // before the clock and the client it refers to, and the client before its tokens and server.
    QWidget anchor;
    standin::StandinServer server;
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    ManualClock clock{QDateTime::fromSecsSinceEpoch(now, Qt::UTC)};
    std::unique_ptr<CalendarView> view;
    QStringList recorded;
    QList<bool> recordedWhileSheetOpen;
    int sheetsOpened = 0;
};

TEST_F(CalendarViewTest, NothingLoadsUntilShownThenTheFirstUpcomingPageAsksForPeriodAndOffsetOnly)
{
    // Constructed but not shown, with some time to send a request if it were going to.
    makeView();
    test::processEventsFor(50ms);
    EXPECT_TRUE(eventRequests().isEmpty());
    view->show();
    waitForIdle();
    ASSERT_EQ(eventRequests().size(), 1);
    const standin::RecordedRequest request = eventRequests().first();
    EXPECT_EQ(request.queryValue(QStringLiteral("period")), QStringLiteral("upcoming"));
    EXPECT_EQ(request.queryValue(QStringLiteral("offset")), QStringLiteral("0"));
    EXPECT_FALSE(request.hasQueryItem(QStringLiteral("start_at")));
    EXPECT_FALSE(request.hasQueryItem(QStringLiteral("end_at")));
    EXPECT_EQ(test::eventIds(view->events()), ids("upcoming", 0, 2));
    EXPECT_EQ(view->nextOffset(), 2);
    EXPECT_TRUE(view->panel()->loadMoreButton()->isVisible());
}

TEST_F(CalendarViewTest, SwitchingPeriodWhileTheFirstPageIsHeldEmptiesTheListAndNeverShowsTheOldAnswer)
{
    auto upcoming = std::make_shared<Gate>();
    // Queued before the view is shown, as showing it sends the first request.
    server.once("GET", "/v1/calendar/events", page("upcoming", 0, 2, 2).heldBy(upcoming));
    showView();
    // Waits until the first request has taken its answer; only then is the next one queued, so the
    // two cannot be swapped.
    ASSERT_TRUE(upcoming->waitUntilHeld(1));
    auto past = std::make_shared<Gate>();
    server.once("GET", "/v1/calendar/events", page("past", 0, 1, std::nullopt).heldBy(past));
    QTest::mouseClick(view->panel()->periodTab(QStringLiteral("past")), Qt::LeftButton);
    EXPECT_EQ(view->period(), QStringLiteral("past"));
    // Checked while both answers are still held: the list empties on the switch itself, not when
    // the new page arrives.
    EXPECT_TRUE(view->events().isEmpty());
    EXPECT_TRUE(view->isLoading());
    ASSERT_TRUE(past->waitUntilHeld(1));
    // The outdated answer is let through first, while the newer one is still held, so any use of
    // it would show in the list or end the loading.
    upcoming->release();
    test::processEventsFor(100ms);
    EXPECT_TRUE(view->events().isEmpty());
    EXPECT_TRUE(view->isLoading());
    past->release();
    waitForIdle();
    EXPECT_EQ(test::eventIds(view->events()), ids("past", 0, 1));
    EXPECT_FALSE(view->nextOffset());
    EXPECT_FALSE(view->panel()->loadMoreButton()->isVisible());
    EXPECT_TRUE(view->panel()->periodTab(QStringLiteral("past"))->isChecked());
}

TEST_F(CalendarViewTest, TwoQuickLoadMorePressesSendOneRequest)
{
    showView();
    waitForIdle();
    auto more = std::make_shared<Gate>();
    server.once("GET", "/v1/calendar/events", page("upcoming", 2, 2, std::nullopt).heldBy(more));
    QAbstractButton *loadMore = view->panel()->loadMoreButton();
    loadMore->click();
    // Calls the view directly, since the button may already be disabled by the first press. That
    // way the view's own guard against a second load is tested, not just the button.
    view->loadMore();
    ASSERT_TRUE(more->waitUntilHeld(1));
    test::processEventsFor(50ms);
    // The first page and one further page; a second press that got through would make it 3.
    EXPECT_EQ(eventRequests().size(), 2);
    EXPECT_EQ(lastOffset(), QStringLiteral("2"));
    EXPECT_FALSE(loadMore->isEnabled());
    more->release();
    waitForIdle();
    EXPECT_EQ(test::eventIds(view->events()), ids("upcoming", 0, 4));
    EXPECT_FALSE(view->nextOffset());
}

TEST_F(CalendarViewTest, AFirstPageStartedDuringAFurtherPageReplacesTheListAndDropsThatPage)
{
    showView();
    waitForIdle();
    auto more = std::make_shared<Gate>();
    // Would announce 4 as the next offset, while the fresh page announces 7, so a late use of this
    // page shows in the offset as well as in the events.
    server.once("GET", "/v1/calendar/events", page("upcoming", 2, 2, 4).heldBy(more));
    view->loadMore();
    ASSERT_TRUE(more->waitUntilHeld(1));
    server.once("GET", "/v1/calendar/events", page("fresh", 0, 3, 7));
    // Emitted by hand: the application is active already, so Qt would not report a change by
    // itself.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // Becomes idle although the further page is still held, since the replaced load no longer
    // counts.
    ASSERT_TRUE(test::waitUntil([&] { return !view->isLoading(); }));
    EXPECT_EQ(test::eventIds(view->events()), ids("fresh", 0, 3));
    EXPECT_EQ(view->nextOffset(), 7);
    more->release();
    test::processEventsFor(150ms);
    // Neither appended nor put in place of the list, even though the answer itself was a success.
    EXPECT_EQ(test::eventIds(view->events()), ids("fresh", 0, 3));
    EXPECT_EQ(view->nextOffset(), 7);
    EXPECT_FALSE(view->isLoading());
}

TEST_F(CalendarViewTest, BecomingActiveDuringTheFirstLoadStartsASecondAndTheProgressLastsUntilItEnds)
{
    auto first = std::make_shared<Gate>();
    server.once("GET", "/v1/calendar/events", page("first", 0, 2, 2).heldBy(first));
    showView();
    ASSERT_TRUE(first->waitUntilHeld(1));
    auto second = std::make_shared<Gate>();
    server.once("GET", "/v1/calendar/events", page("second", 0, 1, std::nullopt).heldBy(second));
    // Becoming inactive comes first to show that it sends nothing: both changes together add a
    // single request to the one already held.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(second->waitUntilHeld(1));
    EXPECT_EQ(eventRequests().size(), 2) << "only becoming active loads";
    // Finishing the older load must not end the progress, because the newer one is still under
    // way.
    first->release();
    test::processEventsFor(150ms);
    EXPECT_TRUE(view->isLoading());
    EXPECT_TRUE(view->panel()->progressIndicator()->isVisible());
    EXPECT_TRUE(view->events().isEmpty()) << "the superseded answer is dropped";
    second->release();
    waitForIdle();
    EXPECT_FALSE(view->panel()->progressIndicator()->isVisible());
    EXPECT_EQ(test::eventIds(view->events()), ids("second", 0, 1));
}

TEST_F(CalendarViewTest, AFailedFurtherPageKeepsTheListAndTryAgainReloadsFromTheStart)
{
    showView();
    waitForIdle();
    server.once("GET", "/v1/calendar/events", Reply::json(500, {{"message", "Calendar is unavailable."}}));
    view->panel()->loadMoreButton()->click();
    waitForIdle();
    EXPECT_EQ(test::eventIds(view->events()), ids("upcoming", 0, 2));
    // The offset stays at 2, so the failed page is not skipped when more is asked for again.
    EXPECT_EQ(view->nextOffset(), 2);
    EXPECT_EQ(view->error(), QStringLiteral("Calendar is unavailable."));
    CalendarAgendaPanel *panel = view->panel();
    ASSERT_TRUE(panel->errorBanner()->isVisible());
    EXPECT_EQ(panel->errorBannerText()->text(), QStringLiteral("Calendar is unavailable."));
    // Both positions are mapped into the panel, because the two widgets may have different parents
    // and their own coordinates could not be compared. The banner has to lie above the first day.
    EXPECT_LT(panel->errorBanner()->mapTo(panel, QPoint()).y(), panel->dayTitleLabel(0)->mapTo(panel, QPoint()).y());

    server.once("GET", "/v1/calendar/events", page("again", 0, 1, std::nullopt));
    panel->errorBannerButton()->click();
    waitForIdle();
    // Trying again starts over at 0 instead of repeating the failed offset 2, so the new page
    // replaces the list.
    EXPECT_EQ(lastOffset(), QStringLiteral("0"));
    EXPECT_EQ(test::eventIds(view->events()), ids("again", 0, 1));
    EXPECT_FALSE(view->error());
    EXPECT_FALSE(panel->errorBanner()->isVisible());
}

TEST_F(CalendarViewTest, ClosingTheConnectionSheetReloadsEvenWhenNothingChanged)
{
    showView();
    waitForIdle();
    view->panel()->settingsButton()->click();
    ASSERT_TRUE(view->connectionSheet());
    EXPECT_TRUE(view->showsSettings());
    // Pressed again while the sheet is still open, which must not create another one.
    view->panel()->settingsButton()->click();
    EXPECT_EQ(sheetsOpened, 1) << "one sheet at a time";
    // Taken just before closing, so that the one request added after it can only come from closing
    // the sheet.
    const qsizetype before = eventRequests().size();
    // Rejecting stands for leaving the sheet without a change, which still has to reload the
    // agenda.
    view->connectionSheet()->reject();
    EXPECT_FALSE(view->showsSettings());
    // Needs both conditions: right after closing, the view may not be loading yet, and once the
    // request has arrived its answer may still be on its way.
    ASSERT_TRUE(test::waitUntil([&] { return eventRequests().size() == before + 1 && !view->isLoading(); }));
    EXPECT_EQ(lastOffset(), QStringLiteral("0"));
    EXPECT_EQ(eventRequests().last().queryValue(QStringLiteral("period")), QStringLiteral("upcoming"));
}

TEST_F(CalendarViewTest, StartRecordingClosesTheDetailFirstAndARowsRecordOpensNoSheet)
{
    showView();
    waitForIdle();
    QList<CalendarAgendaEventRow *> rows = view->panel()->rows();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_TRUE(rows.first()->recordButton());
    // Recording from a row goes straight to the callback, without selecting the event or opening
    // its detail.
    rows.first()->recordButton()->click();
    EXPECT_EQ(recorded, QStringList{QStringLiteral("upcoming-0")});
    EXPECT_FALSE(view->detailSheet());

    rows.last()->openButton()->click();
    // A guarded pointer, which turns null when the sheet is deleted; the wait below depends on
    // that.
    QPointer<CalendarEventDetail> detail = view->detailSheet();
    ASSERT_TRUE(detail);
    EXPECT_EQ(view->selectedEvent()->id, QStringLiteral("upcoming-1"));
    EXPECT_EQ(detail->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(detail->startRecordingButton());
    detail->startRecordingButton()->click();
    EXPECT_EQ(recorded, (QStringList{QStringLiteral("upcoming-0"), QStringLiteral("upcoming-1")}));
    // The second entry matters most: the detail was open when its button was pressed, yet the view
    // no longer had a sheet when the callback ran.
    EXPECT_EQ(recordedWhileSheetOpen, (QList<bool>{false, false}));
    EXPECT_FALSE(view->selectedEvent());
    ASSERT_TRUE(test::waitUntil([&] { return !detail; })) << "the closed sheet goes";

    // Done closes the sheet and loads nothing.
    const qsizetype before = eventRequests().size();
    // Reuses the row pointers fetched at the start, which holds only as long as opening and
    // closing a detail does not rebuild the list.
    rows.first()->openButton()->click();
    ASSERT_TRUE(view->detailSheet());
    view->detailSheet()->doneButton()->click();
    EXPECT_FALSE(view->selectedEvent());
    // Gives an unwanted load time to reach the server before the count is compared.
    test::processEventsFor(100ms);
    EXPECT_EQ(eventRequests().size(), before);
}

} // namespace
} // namespace quendel
