// A meeting's detail sheet against the stand-in: how participants are drawn, which linked
// recordings become links and where those lead (values encoded, so a uuid cannot add parameters
// to the web application's address), and when "Start recording" and "Join meeting" are offered
// (web addresses only: an invitation's file:, smb: or javascript: address opens nothing).

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "calendar/calendareventdetail.h"
#include "core/clock.h"
#include "standin/standinserver.h"
#include "testsupport.h"
#include "ui/design/theme.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using nlohmann::json;
using standin::Reply;

constexpr double now = 1'772'730'000;

/// Records the addresses handed to the desktop's opener.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    // Kept in opening order and never cleared by the class itself, so a test that opens several
    // addresses has to clear it between checks.
    QList<QUrl> addresses;
public Q_SLOTS:
    // The URL handler finds this slot by the name "open" that SetUp passes, so it must remain an
    // invokable slot taking one QUrl, and a rename has to be made in both places.
    void open(const QUrl &address) { addresses.append(address); }
};

// The start is fixed an hour before `now`, and each test moves the end around `now` to choose
// between a running and a finished meeting.
CalendarEvent meeting(std::optional<double> end, bool allDay = false, std::optional<QUrl> meetingUrl = std::nullopt)
{
    CalendarEvent event;
    event.id = QStringLiteral("event-1");
    event.title = QStringLiteral("Design review");
    event.startAt = now - 3600;
    event.endAt = end;
    event.allDay = allDay;
    event.meetingUrl = std::move(meetingUrl);
    return event;
}

// Each test gets its own server, client and clock. The clock stands at `now`, so an end of `now +
// 1` is still ahead however slowly the test runs. `client` is declared after `server` and
// `tokens`, and is therefore destroyed before them.
class CalendarEventDetailTest : public ::testing::Test {
protected:
    // The client is built only once the server listens, because it takes the server's hosts. URL
    // handlers are process-wide: registering the schemes that must not open as well means such an
    // address would land in `opened` instead of reaching the desktop.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        origin = QUrl(QStringLiteral("https://app.example.invalid"));
        for (const char *scheme : {"http", "https", "file", "smb", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    }
    // Removes the process-wide handlers while `opened` still exists, so later tests do not inherit
    // a receiver belonging to this fixture.
    void TearDown() override
    {
        for (const char *scheme : {"http", "https", "file", "smb", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    /// The sheet for `event`, once its recordings answered with `recordings` (absent when null).
    std::unique_ptr<CalendarEventDetail> open(const CalendarEvent &event, const json &recordings = nullptr)
    {
        json body = {{"event",
                      {{"id", "event-1"}, {"title", "Design review"}, {"all_day", false}, {"eligible_for_reminder", false},
                       {"participants", json::array()}}}};
        // A null argument leaves the key out entirely, which is a different reply from an empty
        // array; the recordings test covers both.
        if (!recordings.is_null())
            body["recordings"] = recordings;
        // Registered before the sheet is built, so that its request finds this reply.
        server.on("GET", "/v1/calendar/events/event-1", Reply::json(200, body));
        // The action records the event's id in the fixture through `this`, so the returned sheet
        // must not outlive the test.
        auto detail = std::make_unique<CalendarEventDetail>(*client, event, [this](const CalendarEvent &chosen) {
            recorded.append(chosen.id);
        }, origin, clock);
        // The sheet has to be shown because callers check isVisible(), which is false for any
        // child of a hidden window.
        detail->show();
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. After a timeout the sheet is still returned.
        EXPECT_TRUE(test::waitUntil([&] { return !detail->isLoading(); }));
        return detail;
    }

    standin::StandinServer server;
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    QUrl origin;
    ManualClock clock{QDateTime::fromSecsSinceEpoch(qint64(now), Qt::UTC)};
    OpenedAddresses opened;
    QStringList recorded;
};

TEST_F(CalendarEventDetailTest, OnlyAnExactDeclinedIsDrawnInTheSecondaryColour)
{
    CalendarEvent event = meeting(now + 600);
    event.location = QString();
    // The first pair spells out its type so that the remaining braces can be deduced. The match is
    // case-sensitive: "declined" gets the secondary colour, while "Declined" and a missing status
    // keep the primary one.
    for (const auto &[name, status] : {std::pair<const char *, std::optional<QString>>{"Ana", QStringLiteral("declined")},
                                       {"Ben", QStringLiteral("Declined")},
                                       {"Cy", std::nullopt}})
        event.participants.append(CalendarParticipant{QString::fromLatin1(name), status, false});
    // The reply registered by open() has an empty participants list, so the three labels expected
    // below come from the event passed in, in the order they were appended.
    auto detail = open(event);
    EXPECT_FALSE(detail->locationLabel()) << "an empty location shows no label";
    ASSERT_EQ(detail->participantLabels().size(), 3);
    const Theme &theme = Theme::shared();
    const QColor secondary = theme.color(palette::workspaceSecondaryTextColor);
    const QColor primary = theme.color(palette::workspacePrimaryTextColor);
    EXPECT_EQ(detail->participantLabels()[0]->palette().color(QPalette::WindowText), secondary);
    EXPECT_EQ(detail->participantLabels()[1]->palette().color(QPalette::WindowText), primary);
    EXPECT_EQ(detail->participantLabels()[2]->palette().color(QPalette::WindowText), primary);
}

TEST_F(CalendarEventDetailTest, LinkedRecordingsBecomeLinksWithEncodedValues)
{
    struct RecordingsCase {
        const char *name;
        json recordings;
        // Expected to be true as soon as the array has an entry, even if no entry has a uuid and
        // no link follows.
        bool heading;
        // Runs parallel to `addresses`, with one item for each recording whose uuid is not empty,
        // in reply order.
        QStringList titles;
        QStringList addresses;
    };
    const QString base = QStringLiteral("https://app.example.invalid/?view=recordings&transcript_uuid=");
    // A missing title reads "Recording", but a title sent as empty stays empty. A missing
    // workspace still yields `workspace_uuid=`. In the last case a bare `&` would start a new
    // parameter and `#` would start the fragment, so "a&b#c" must appear as `a%26b%23c`.
    const RecordingsCase cases[] = {
        {"absent", nullptr, false, {}, {}},
        {"empty", json::array(), false, {}, {}},
        {"none with a uuid", json::array({{{"uuid", ""}, {"title", "Lost"}}}), true, {}, {}},
        {"titled, untitled, empty title",
         json::array({{{"uuid", "r1"}, {"title", "Kickoff"}, {"workspace_uuid", "w1"}},
                      {{"uuid", "r2"}},
                      {{"uuid", ""}},
                      {{"uuid", "r3"}, {"title", ""}, {"workspace_uuid", "w 3"}}}),
         true,
         {QStringLiteral("Kickoff"), QStringLiteral("Recording"), QString()},
         {base + QStringLiteral("r1&workspace_uuid=w1"), base + QStringLiteral("r2&workspace_uuid="),
          base + QStringLiteral("r3&workspace_uuid=w%203")}},
        {"values that would add parameters", json::array({{{"uuid", "a&b#c"}, {"workspace_uuid", "x=1&view=admin"}}}), true,
         {QStringLiteral("Recording")}, {base + QStringLiteral("a%26b%23c&workspace_uuid=x%3D1%26view%3Dadmin")}},
    };
    for (const RecordingsCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        auto detail = open(meeting(now + 600), entry.recordings);
        EXPECT_EQ(detail->recordingsHeading()->isVisible(), entry.heading);
        QStringList titles;
        QStringList addresses;
        for (QAbstractButton *link : detail->recordingLinks()) {
            titles << link->text();
            // The fully encoded form keeps the percent escapes, so the comparison sees exactly
            // what is sent.
            addresses << link->property("address").toUrl().toString(QUrl::FullyEncoded);
        }
        EXPECT_EQ(titles, entry.titles);
        EXPECT_EQ(addresses, entry.addresses);
        // Only the last case expects a single link, which is why its uuid can be written out here;
        // another one-link case would need its own values. queryItemValue() returns the first
        // match, so it is the exact comparison above that rules out a second `view`.
        if (entry.addresses.size() == 1) {
            const QUrlQuery query(detail->recordingLinks().first()->property("address").toUrl());
            EXPECT_EQ(query.queryItemValue(QStringLiteral("transcript_uuid"), QUrl::FullyDecoded), QStringLiteral("a&b#c"));
            EXPECT_EQ(query.queryItemValue(QStringLiteral("view")), QStringLiteral("recordings"));
        }
    }

    auto detail = open(meeting(now + 600), json::array({{{"uuid", "r1"}}}));
    detail->recordingLinks().first()->click();
    // Stops here if nothing was opened, because first() on an empty list is undefined.
    ASSERT_EQ(opened.addresses.size(), 1);
    EXPECT_EQ(opened.addresses.first().toString(QUrl::FullyEncoded), base + QStringLiteral("r1&workspace_uuid="));
}

TEST_F(CalendarEventDetailTest, AFailedLoadShowsNoRecordingsAndNoError)
{
    // The sheet is built by hand in this test because open() would register a 200 reply for the
    // same path.
    server.on("GET", "/v1/calendar/events/event-1", Reply::json(500, {{"message", "nope"}}));
    CalendarEventDetail detail(*client, meeting(now + 600), {}, origin, clock);
    ASSERT_TRUE(test::waitUntil([&] { return !detail.isLoading(); }));
    // This sheet is never shown, so isVisible() would be false whatever the heading's state.
    // isVisibleTo() asks whether it would appear if the sheet did.
    EXPECT_FALSE(detail.recordingsHeading()->isVisibleTo(&detail));
    EXPECT_TRUE(detail.recordingLinks().isEmpty());
}

TEST_F(CalendarEventDetailTest, StartRecordingIsOfferedUntilATimedMeetingEnds)
{
    struct StartCase {
        const char *name;
        CalendarEvent event;
        bool offered;
    };
    // The all-day meeting ends an hour from now, so only its flag can withhold the button. The
    // timed cases sit one second either side of the fixed clock.
    const StartCase cases[] = {
        {"ends in a second", meeting(now + 1), true},
        {"ended a second ago", meeting(now - 1), false},
        {"all day", meeting(now + 3600, true), false},
        {"without an end", meeting(std::nullopt), false},
    };
    for (const StartCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        auto detail = open(entry.event);
        // A button that is not offered is null rather than hidden or disabled.
        EXPECT_EQ(detail->startRecordingButton() != nullptr, entry.offered);
    }
    auto detail = open(meeting(now + 1));
    detail->startRecordingButton()->click();
    // The loop above clicked nothing, so the list holds just this click's id.
    EXPECT_EQ(recorded, QStringList{QStringLiteral("event-1")});
    EXPECT_TRUE(detail->isVisible()) << "closing is up to the action";
}

TEST_F(CalendarEventDetailTest, JoinMeetingOpensOnlyWebAddressesWhateverTheTime)
{
    struct JoinCase {
        const char *address;
        bool offered;
    };
    // The last entry has a web scheme but no host, so checking the scheme alone would not be
    // enough.
    const JoinCase cases[] = {
        {"https://meet.example.invalid/abc?pwd=1", true},
        {"http://meet.example.invalid/abc", true},
        {"file:///etc/passwd", false},
        {"smb://fileserver/share/run.desktop", false},
        {"javascript:alert(1)", false},
        {"https://", false},
    };
    for (const JoinCase &entry : cases) {
        SCOPED_TRACE(entry.address);
        // A meeting that ended an hour ago.
        auto detail = open(meeting(now - 3600, false, QUrl(QString::fromLatin1(entry.address))));
        // ASSERT, because a missing button would be dereferenced just below.
        ASSERT_EQ(detail->joinButton() != nullptr, entry.offered);
        if (entry.offered) {
            // The list grows across cases; without this the second web address would be compared
            // with two entries.
            opened.addresses.clear();
            detail->joinButton()->click();
            EXPECT_EQ(opened.addresses, QList<QUrl>{QUrl(QString::fromLatin1(entry.address))});
        }
    }
    // A running meeting without any address gets no button either.
    auto without = open(meeting(now + 600));
    EXPECT_FALSE(without->joinButton());
}

} // namespace
} // namespace quendel

#include "calendareventdetail_test.moc"
