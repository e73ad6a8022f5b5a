// The toolbar's calendar popover over its inputs: which meeting the detail section shows and how
// it is labelled, its actions, the other meetings, the state headers, and its height.

#include "calendar/calendartoolbarpopover.h"
#include "core/clock.h"
#include "testsupport.h"
#include "ui/design/activityindicator.h"
#include "ui/design/workspaceactionbutton.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

// GCC warns of every member a designated initializer leaves out, though C++ value-initializes
// them as intended; the cases here name only the members they are about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quendel {
namespace {

using State = CalendarToolbarModel::State;
using namespace std::chrono_literals;

// The fixture's moment: the popover's minute tick and the clock's time.
const QDateTime moment = QDateTime::fromSecsSinceEpoch(1'772'730'000, Qt::UTC);
// The same second as `moment`, 17:00 UTC on 5 March 2026, in the floating-point seconds that event
// times use. The two must change together: the cases place their meetings relative to `now`, while
// the popover gets `moment` and a clock that starts there.
constexpr double now = 1'772'730'000;
constexpr double hour = 3600;

// Builds the meeting on which the expectation defaults in `PopoverCase` rest: a change to the
// participants, the location or the account here has to be repeated there. Start and end stay
// optional so that a case can leave out either one.
CalendarEvent meeting(const char *id, std::optional<double> start, std::optional<double> end)
{
    CalendarEvent event;
    event.id = QString::fromLatin1(id);
    event.title = QStringLiteral("Meeting ") + event.id;
    event.startAt = start;
    event.endAt = end;
    event.accountEmail = QStringLiteral("dana@example.com");
    event.location = QStringLiteral("Room 4");
    // One participant accepted, one has not answered and one declined. The expected line "Dana,
    // Sam" shows that a missing answer still counts as taking part and that only a declined one
    // drops the name.
    event.participants = {{QStringLiteral("Dana"), QStringLiteral("accepted"), true},
                          {QStringLiteral("Sam"), std::nullopt, false},
                          {QStringLiteral("Lee"), QStringLiteral("declined"), false}};
    return event;
}

// Began ten minutes ago and ends in an hour, so it is running at `moment` and still runs after the
// small clock steps used here.
CalendarEvent started(const char *id = "a") { return meeting(id, now - 600, now + hour); }
// Lasts one hour, beginning `hours` from now: `later("b", 1)` runs from `now` + 3600 to `now` +
// 7200.
CalendarEvent later(const char *id, double hours) { return meeting(id, now + hours * hour, now + (hours + 1) * hour); }

// Takes the event by value and returns the changed copy, so that a case can adjust a meeting
// inside its initializer without a named variable.
template <typename Change>
CalendarEvent with(CalendarEvent event, Change change)
{
    change(event);
    return event;
}

// One running meeting and three that follow without a gap: "a" ends at `now` + 3600, just as "b"
// starts. The list is in start order, which the expected rows rely on.
QList<CalendarEvent> four() { return {started("a"), later("b", 1), later("c", 2), later("d", 3)}; }

// One row of the table: first the inputs, then what the popover must show for them. Designated
// initializers have to follow the order of declaration, so moving a field here breaks the cases
// that name it. The expectations with defaults describe an unchanged `meeting()`, which lets a
// case spell out only what differs.
struct PopoverCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char *name;
    State state = State::Connected;
    // An empty list sends the test into its state header branch, where the expectations about
    // rows, lines and recording are not read.
    QList<CalendarEvent> events;
    bool isRefreshing = false;
    // Serves as input and as expectation: the test compares the record button's enabled state with
    // this same value.
    bool canStartRecording = true;
    // The id of the meeting whose row is clicked before the checks, without the "Meeting " of its
    // title. It has to be one of the listed rows, not the meeting already shown in detail.
    std::optional<QString> picked = std::nullopt;
    /// How far the clock moves on before the popover is rebuilt with the same inputs.
    std::chrono::seconds clockAdvance = 0s;

    /// The section label, or the state header's title when there is no meeting.
    QString heading;
    /// The record button: absent, or shown with this tooltip (enabled when `canStartRecording`).
    std::optional<QString> recordTooltip = std::nullopt;
    // Whether the join button is expected to show; checked for every case with meetings, so the
    // default also proves its absence.
    bool join = false;
    /// The list header and the titles of its rows; no list at all when empty.
    QString listHeader = {};
    // Titles in the order shown. The meeting in the detail section is not among them.
    QStringList rows = {};
    // Here and in the next two fields, no value means that the whole line is hidden, which is not
    // the same as a line shown with empty text.
    std::optional<QString> participants = QStringLiteral("Dana, Sam");
    std::optional<QString> location = QStringLiteral("Room 4");
    std::optional<QString> account = QStringLiteral("dana@example.com");
    /// The state header's action: its text and whether it is enabled.
    std::optional<std::pair<QString, bool>> stateAction = std::nullopt;
    // Read only for cases without meetings, since the indicator belongs to the state header.
    bool progress = false;
};

// The tooltip expected while recording can start; the case with a running recording expects other
// words.
const QString recordAndLink = QStringLiteral("Record and link to this event");

class CalendarToolbarPopoverTest : public ::testing::TestWithParam<PopoverCase> {
protected:
    // Declared before the popover, which is constructed with it: members are destroyed in reverse
    // order, so the clock also outlives the popover.
    ManualClock clock{moment};
    CalendarToolbarPopover popover{clock};
};

// Asks the label's parent, since a line is hidden as a whole. `isHidden()` is used because the
// popover is not shown in the table test: `isVisible()` would be false there for every widget,
// whatever the popover decided.
std::optional<QString> lineText(QLabel *line)
{
    return line->parentWidget()->isHidden() ? std::nullopt : std::optional<QString>(line->text());
}

// Applies the inputs, then the optional click, then the optional clock step, and only then checks,
// so the expectations describe the final state. Cases without meetings are checked against the
// state header and the rest against the detail section and the list.
TEST_P(CalendarToolbarPopoverTest, ShowsTheSelectedMeetingTheOthersOrTheState)
{
    const PopoverCase &shown = GetParam();
    popover.setInputs({shown.state, shown.events, moment, shown.isRefreshing, shown.canStartRecording});
    if (shown.picked) {
        // Rows are found by the start of their accessible name, which opens with the title:
        // picking "c" looks for "Meeting c".
        const QList<QAbstractButton *> rows = popover.rows();
        const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](QAbstractButton *button) {
            return button->accessibleName().startsWith(QStringLiteral("Meeting ") + *shown.picked);
        });
        // Has to be fatal, because the iterator is dereferenced for the click below.
        ASSERT_NE(row, rows.cend());
        // The spy counts from its construction, so it has to exist before the click.
        QSignalSpy picked(&popover, &CalendarToolbarPopover::selectedEventIDChanged);
        (*row)->click();
        EXPECT_EQ(picked.size(), 1);
        EXPECT_EQ(popover.selectedEventID(), shown.picked);
    }
    // Sets the very same inputs again, `moment` included, so the clock is the only thing that has
    // changed. Meeting "g" ends at `now` + 30 and the clock moves 31 seconds, which puts it one
    // second past its end.
    if (shown.clockAdvance > 0s) {
        clock.advance(shown.clockAdvance);
        popover.setInputs(popover.inputs());
    }

    if (shown.events.isEmpty()) {
        EXPECT_FALSE(popover.stateHeader()->isHidden());
        EXPECT_TRUE(popover.detailSection()->isHidden());
        EXPECT_EQ(popover.stateTitle()->text(), shown.heading);
        EXPECT_EQ(!popover.stateProgress()->isHidden(), shown.progress);
        // Compares presence first and stops on a mismatch, since the text and the enabled state
        // mean nothing for a button that should not be there.
        ASSERT_EQ(!popover.stateAction()->isHidden(), shown.stateAction.has_value());
        if (shown.stateAction) {
            EXPECT_EQ(popover.stateAction()->text(), shown.stateAction->first);
            EXPECT_EQ(popover.stateAction()->isEnabled(), shown.stateAction->second);
        }
        EXPECT_TRUE(popover.listSection()->isHidden());
        // The checks below must not run here: the expected participants, location and account
        // default to a meeting's values, which no state header shows.
        return;
    }
    EXPECT_TRUE(popover.stateHeader()->isHidden()) << "meetings decide alone, whatever the state";
    EXPECT_EQ(popover.sectionLabel()->text(), shown.heading);
    // No expected tooltip means no button at all; a button that is shown but disabled still needs
    // its tooltip in the case.
    ASSERT_EQ(!popover.recordButton()->isHidden(), shown.recordTooltip.has_value());
    if (shown.recordTooltip) {
        EXPECT_EQ(popover.recordButton()->text(), QStringLiteral("Start Recording")) << "the toolbar's own words";
        EXPECT_EQ(popover.recordButton()->isEnabled(), shown.canStartRecording);
        EXPECT_EQ(popover.recordButton()->toolTip(), *shown.recordTooltip);
    }
    EXPECT_EQ(!popover.joinButton()->isHidden(), shown.join);
    EXPECT_EQ(lineText(popover.participantsLine()), shown.participants);
    EXPECT_EQ(lineText(popover.locationLine()), shown.location);
    EXPECT_EQ(lineText(popover.accountLine()), shown.account);
    // Checked for presence alone, so even a meeting without a start, without an end or without
    // both must show something about its time.
    EXPECT_TRUE(lineText(popover.timeLine()).has_value());
    EXPECT_EQ(popover.listSection()->isHidden(), shown.rows.isEmpty()) << "no separator and no list without others";
    if (!shown.rows.isEmpty()) {
        EXPECT_EQ(popover.listHeader()->text(), shown.listHeader);
        QStringList titles;
        // The title is what precedes the first ", " of the accessible name, so this comparison
        // works only while the test titles contain no comma followed by a space.
        for (QAbstractButton *row : popover.rows())
            titles.append(row->accessibleName().section(QStringLiteral(", "), 0, 0));
        // Compares the order as well as the contents.
        EXPECT_EQ(titles, shown.rows);
    }
}

// Each case names only what sets it apart. A case without `.events` is about the state header, and
// one without `.recordTooltip` expects no record button. The function at the end turns each case's
// name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalendarToolbarPopoverTest,
    ::testing::Values(
        PopoverCase{.name = "AStartedMeetingIsHappeningNowWithTheOthersComingUp",
                    .events = four(),
                    .heading = QStringLiteral("Happening now"),
                    .recordTooltip = recordAndLink,
                    .listHeader = QStringLiteral("Coming up"),
                    .rows = {QStringLiteral("Meeting b"), QStringLiteral("Meeting c"), QStringLiteral("Meeting d")}},
        PopoverCase{.name = "AMeetingNotYetStartedIsUpNext",
                    .events = {later("b", 1)},
                    .heading = QStringLiteral("Up next"),
                    .recordTooltip = recordAndLink},
        PopoverCase{.name = "AMeetingWithoutStartIsUpNext",
                    .events = {meeting("s", std::nullopt, now + hour)},
                    .heading = QStringLiteral("Up next"),
                    .recordTooltip = recordAndLink},
        PopoverCase{.name = "ThePickedThirdMeetingShowsItsDetailsOverTheOthers",
                    .events = four(),
                    .picked = QStringLiteral("c"),
                    .heading = QStringLiteral("Event details"),
                    .recordTooltip = recordAndLink,
                    .listHeader = QStringLiteral("Also on your calendar"),
                    .rows = {QStringLiteral("Meeting a"), QStringLiteral("Meeting b"), QStringLiteral("Meeting d")}},
        PopoverCase{.name = "AnAllDayMeetingIsUpNextWithoutRecordButton",
                    .events = {with(meeting("f", std::nullopt, std::nullopt),
                                    [](CalendarEvent &event) {
                                        // An all-day meeting carries a date in place of start and
                                        // end times; the date is the day of `moment` in UTC.
                                        event.allDay = true;
                                        event.startDate = QStringLiteral("2026-03-05");
                                    })},
                    .heading = QStringLiteral("Up next")},
        PopoverCase{.name = "AMeetingWithoutEndHasNoRecordButton",
                    .events = {meeting("e", now - 60, std::nullopt)},
                    .heading = QStringLiteral("Happening now")},
        PopoverCase{.name = "AMeetingThatEndedSinceTheLastRebuildLosesItsRecordButton",
                    .events = {meeting("g", now - 600, now + 30)},
                    .clockAdvance = 31s,
                    .heading = QStringLiteral("Happening now")},
        PopoverCase{.name = "WhileARecordingRunsTheRecordButtonIsOff",
                    .events = {started()},
                    .canStartRecording = false,
                    .heading = QStringLiteral("Happening now"),
                    .recordTooltip = QStringLiteral("Finish your current recording first")},
        PopoverCase{.name = "DeclinedParticipantsEmptyLocationAndEmptyAccount",
                    .events = {with(started(),
                                    [](CalendarEvent &event) {
                                        // Set to an empty text rather than reset: an empty
                                        // location hides its line, whereas an empty account keeps
                                        // its line with no text in it.
                                        event.location = QString();
                                        event.accountEmail = QString();
                                        // With the only participant declined nobody is left to
                                        // name, so the line is expected to be hidden rather than
                                        // empty.
                                        event.participants = {{QStringLiteral("Lee"), QStringLiteral("declined"), false}};
                                    })},
                    .heading = QStringLiteral("Happening now"),
                    .recordTooltip = recordAndLink,
                    .participants = std::nullopt,
                    .location = std::nullopt,
                    .account = QString()},
        PopoverCase{.name = "AnHttpsMeetingAddressOffersToJoin",
                    .events = {with(started(), [](CalendarEvent &event) {
                        // The counterpart to the two cases below: the same running meeting, where
                        // only the scheme of the address decides whether joining is offered.
                        event.meetingUrl = QUrl(QStringLiteral("https://meet.example.com/abc"));
                    })},
                    .heading = QStringLiteral("Happening now"),
                    .recordTooltip = recordAndLink,
                    .join = true},
        PopoverCase{.name = "AFileAddressIsNotOffered",
                    .events = {with(started(), [](CalendarEvent &event) {
                        // The meeting does have an address, so a check for a missing one would not
                        // be enough. The record button stays, as it does not depend on the
                        // address.
                        event.meetingUrl = QUrl(QStringLiteral("file:///etc/passwd"));
                    })},
                    .heading = QStringLiteral("Happening now"),
                    .recordTooltip = recordAndLink},
        PopoverCase{.name = "AJavascriptAddressIsNotOffered",
                    .events = {with(started(), [](CalendarEvent &event) {
                        event.meetingUrl = QUrl(QStringLiteral("javascript:alert(1)"));
                    })},
                    .heading = QStringLiteral("Happening now"),
                    .recordTooltip = recordAndLink},
        PopoverCase{.name = "UnavailableWhileRefreshingDisablesTryAgain",
                    .state = State::Unavailable,
                    .isRefreshing = true,
                    .heading = QStringLiteral("Your calendar is taking a moment"),
                    .stateAction = std::pair{QStringLiteral("Try Again"), false}},
        PopoverCase{.name = "UnavailableOffersTryAgain",
                    .state = State::Unavailable,
                    .heading = QStringLiteral("Your calendar is taking a moment"),
                    .stateAction = std::pair{QStringLiteral("Try Again"), true}},
        PopoverCase{.name = "LoadingShowsTheProgressAndNoButton",
                    .state = State::Loading,
                    .isRefreshing = true,
                    .heading = QStringLiteral("A quick look at your day\u2026"),
                    .progress = true},
        PopoverCase{.name = "ConnectedWithoutMeetingsIsAllClear",
                    .heading = QStringLiteral("You\u2019re all clear")},
        PopoverCase{.name = "DisconnectedOffersToConnect",
                    .state = State::Disconnected,
                    .heading = QStringLiteral("Your day, at a glance"),
                    .stateAction = std::pair{QStringLiteral("Connect Google Calendar"), true}},
        PopoverCase{.name = "ReconnectOffersToReconnect",
                    .state = State::Reconnect,
                    .heading = QStringLiteral("Let\u2019s get your calendar back"),
                    .stateAction = std::pair{QStringLiteral("Reconnect calendar"), true}}),
    [](const ::testing::TestParamInfo<PopoverCase> &info) { return std::string(info.param.name); });

// Has its own fixture because the tests of the table's fixture run once per `PopoverCase`, while
// these run once and drive the popover themselves.
class CalendarToolbarPopoverActionsTest : public ::testing::Test {
protected:
    ManualClock clock{moment};
    CalendarToolbarPopover popover{clock};
};

TEST_F(CalendarToolbarPopoverActionsTest, ContentTallerThanTheLimitScrolls)
{
    // A single ordinary meeting gives the baseline height that the later steps compare with.
    popover.setInputs({State::Connected, {started()}, moment, false, true});
    // Real sizes need a shown popover, and the turns of the event loop after each change let the
    // layout settle before it is measured.
    popover.show();
    test::processEventsFor(20ms);
    const int shortHeight = popover.scrollArea()->height();
    // Strictly below the limit, otherwise the later comparisons with `shortHeight` would only
    // compare capped heights.
    EXPECT_LT(shortHeight, CalendarToolbarPopover::maximumScrollHeight);
    EXPECT_EQ(popover.width(), CalendarToolbarPopover::popoverWidth);

    // Adds 80 participants without an answer, because declined ones would be left out and add no
    // height.
    CalendarEvent crowded = started();
    for (int index = 0; index < 80; ++index)
        crowded.participants.append({QStringLiteral("Participant number %1").arg(index), std::nullopt, false});
    popover.setInputs({State::Connected, {crowded, later("b", 1), later("c", 2), later("d", 3)}, moment, false, true});
    test::processEventsFor(20ms);
    EXPECT_EQ(popover.scrollArea()->height(), CalendarToolbarPopover::maximumScrollHeight);
    // A range above zero means that there is content beyond the visible part, so the capped height
    // hides nothing for good.
    EXPECT_GT(popover.scrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(popover.width(), CalendarToolbarPopover::popoverWidth);

    popover.setInputs({State::Connected, {started()}, moment, false, true});
    test::processEventsFor(20ms);
    EXPECT_EQ(popover.scrollArea()->height(), shortHeight) << "shorter content gives a shorter popover again";
    // Takes away just the location, to show that the height follows a difference of one line and
    // not merely the step between capped and uncapped.
    CalendarEvent placeless = started();
    placeless.location.reset();
    popover.setInputs({State::Connected, {placeless}, moment, false, true});
    test::processEventsFor(20ms);
    EXPECT_LT(popover.scrollArea()->height(), shortHeight) << "a line fewer, a popover shorter";
}

/// Receives the addresses handed to the system opener.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Must remain a slot with this name and a `QUrl` parameter: `QDesktopServices` calls it by the
    // name given as a string, so a mismatch shows up only at run time.
    void open(const QUrl &address) { opened.append(address); }
};

// One popover goes through all the actions, so the spies created on the way keep counting to the
// end of the test.
TEST_F(CalendarToolbarPopoverActionsTest, TheActionsGoBackAsSignalsAndJoinOpensTheWebAddress)
{
    const QUrl address(QStringLiteral("https://meet.example.com/abc"));
    CalendarEvent joinable = started();
    joinable.meetingUrl = address;
    popover.setInputs({State::Connected, {joinable, later("b", 1)}, moment, false, true});
    OpenedAddresses browser;
    // The handler applies to the whole process and keeps real browsers closed. It has to be
    // removed before `browser` goes out of scope and so that later tests are not affected.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    popover.joinButton()->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(browser.opened, QList<QUrl>{address});

    QSignalSpy record(&popover, &CalendarToolbarPopover::recordRequested);
    popover.recordButton()->click();
    ASSERT_EQ(record.size(), 1);
    // The signal carries the event itself, and it must be the one shown in detail, "a", not the
    // listed "b".
    EXPECT_EQ(record.first().first().value<CalendarEvent>().id, QStringLiteral("a"));

    QSignalSpy openCalendar(&popover, &CalendarToolbarPopover::openCalendarRequested);
    // Stays in use for the state header below: one signal from the connections button here and one
    // from the state action there make the expected 2.
    QSignalSpy connect(&popover, &CalendarToolbarPopover::connectRequested);
    popover.openCalendarButton()->click();
    popover.connectionsButton()->click();
    EXPECT_EQ(openCalendar.size(), 1);
    EXPECT_EQ(connect.size(), 1);
    EXPECT_EQ(popover.connectionsButton()->accessibleName(), QStringLiteral("Calendar connections"));
    EXPECT_EQ(popover.connectionsButton()->toolTip(), QStringLiteral("Calendar connections"));

    popover.setInputs({State::Disconnected, {}, moment, false, true});
    popover.stateAction()->click();
    EXPECT_EQ(connect.size(), 2) << "\"Connect Google Calendar\" opens the connections";
    QSignalSpy retry(&popover, &CalendarToolbarPopover::retryRequested);
    // The state header's button is the same one as before; its signal follows the state, so here
    // it asks for a retry instead of the connections.
    popover.setInputs({State::Unavailable, {}, moment, false, true});
    popover.stateAction()->click();
    EXPECT_EQ(retry.size(), 1);
}

} // namespace
} // namespace quendel

#include "calendartoolbarpopover_test.moc"
