// The meeting of a transcript through the whole application against the demo stand-in: the
// reader of a linked demo transcript shows its meeting; the user identifies its speakers, unlinks
// it, links it again through the picker (which renames it after the meeting) and chooses another
// meeting. Under a real X server, with the reader's meeting row kept in light and dark.

#include "api/endpoints/calendarendpoints.h"
#include "appjourney.h"
#include "calendar/calendarmeetingpicker.h"
#include "calendar/calendarrecordinglinkrow.h"
#include "calendar/calendarrecordinglinkview.h"
#include "screenshotfolder.h"
#include "standin/demolibrary.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "ui/design/theme.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/transcriptheaderview.h"
#include "window/transcriptreadercolumn.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// This one starts out linked to a meeting in the demo library, which the tests rely on as soon as
// they open it. The other transcript is the control: it is opened to show that messages don't
// carry over, and its title must survive a rename of the first.
const QString linkedTranscript = QStringLiteral("demo-transcript-58");
const QString otherTranscript = QStringLiteral("demo-transcript-57");

// Each test gets its own server, signed-in application and freshly installed demo library, so
// links, renames and request counts start over. The helpers build on each other: open() puts a
// transcript in the reader, chooseOption() or the link button opens the picker, and
// chooseInPicker() then picks a row in it.
class CalendarLinkJourneyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
        ASSERT_TRUE(server.listen());
        pointApplicationAt(server);
        standin::installDemoLibrary(server);
        app = std::make_unique<QuendelApp>();
        app->showMainWindow();
        app->mainWindow()->resize(1440, 900);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->mainWindow()));
        ASSERT_TRUE(signIn(*app, browser));
        // This wait has to come before the next one: accountView() is null while another screen is
        // current, and list() dereferences it without a check.
        ASSERT_TRUE(waitUntil([&] { return accountView() != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return !list().transcripts().isEmpty(); }, 20s));
    }

    void TearDown() override
    {
        // The application goes before the theme is put back, so no window is left to follow the
        // change. Resetting is harmless when SetUp stopped before creating it.
        app.reset();
        // The theme is shared by the whole process, so a test that stopped while in dark would
        // otherwise hand dark to the next one.
        Theme::shared().appearance().setColorScheme(ColorScheme::Light);
        processEventsFor(50ms);
    }

    AccountView *accountView() const
    {
        return qobject_cast<AccountView *>(app->mainWindow()->rootView()->currentScreen());
    }
    TranscriptListViewModel &list() const { return accountView()->controller()->transcriptsModel(); }
    TranscriptReaderColumn *reader() const { return accountView()->readerColumn(); }
    CalendarRecordingLinkView *linkView() const { return reader()->meetingLinkView(); }

    // Looks the transcript up afresh in the library's current rows and returns a copy, so a second
    // call after a rename sees the new headline. Gives nullopt when no row has the uuid.
    std::optional<TranscriptSummary> summary(const QString &uuid) const
    {
        for (const TranscriptSummary &transcript : list().transcripts())
            if (transcript.uuid == uuid)
                return transcript;
        return std::nullopt;
    }

    /// Opens `uuid` from the library as a click on its row does, and waits for its meeting link.
    void open(const QString &uuid)
    {
        const std::optional<TranscriptSummary> row = summary(uuid);
        ASSERT_TRUE(row) << uuid.toStdString();
        ASSERT_TRUE(clickLibraryRow(*accountView(), row->recordId)) << "no library row for " << uuid.toStdString();
        // The uuid is checked in both the detail and the link view because either may still hold
        // the transcript opened before. A link or a message counts as an answer, so the wait also
        // ends when the link view has only a message to show.
        ASSERT_TRUE(waitUntil([&] {
            const auto &detail = list().selectedTranscriptDetail();
            return accountView()->controller()->hasLoadedDetail() && detail && detail->uuid == uuid && linkView()
                && linkView()->transcriptUUID() == uuid && (linkView()->link() || linkView()->message());
        }, 20s)) << uuid.toStdString();
    }

    /// Chooses `item` in the meeting's options menu, opened with a click on its "…" button.
    void chooseOption(QAction *item)
    {
        // An ASSERT here leaves only this helper, or only the lambda, and not the test that called
        // it. That is why the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
        CalendarRecordingLinkView *view = linkView();
        ASSERT_TRUE(view->optionsButton()->isVisible());
        ASSERT_TRUE(clickOpeningMenu(view->optionsButton(), [&](QMenu *menu) {
            ASSERT_TRUE(menu->actions().contains(item));
            clickInWindow(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        }));
    }

    /// Picks the meeting `title` among the `period` meetings of the picker `linkView` opened.
    void chooseInPicker(const QString &period, const QString &title)
    {
        // The picker must already be open, by the link button or the choose-meeting option, as it
        // is not waited for here.
        CalendarMeetingPicker *picker = linkView()->picker();
        ASSERT_TRUE(picker);
        ASSERT_TRUE(picker->isVisible());
        // The first load has to finish before the period is compared and perhaps changed, so that
        // the two loads are not confused.
        ASSERT_TRUE(waitUntil([&] { return !picker->isLoading(); }));
        if (picker->period() != period) {
            clickInWindow(picker->periodButton(period));
            ASSERT_TRUE(waitUntil([&] { return picker->period() == period && !picker->isLoading(); }));
        }
        // Stays -1 until a row carries the title. The loop has no break, so with the same title in
        // rows 2 and 5 it ends at 5.
        int at = -1;
        ASSERT_TRUE(waitUntil([&] {
            for (int index = 0; index < picker->events().size(); ++index)
                if (picker->events().at(index).title == title)
                    at = index;
            return at >= 0;
        })) << title.toStdString();
        // visualRect() answers in the viewport's coordinates, so the click goes to the viewport
        // and not to the list itself.
        const QRect row = picker->listView()->visualRect(picker->listView()->model()->index(at, 0));
        clickInWindow(picker->listView()->viewport(), Qt::LeftButton, {}, row.center());
    }

    /// The window with the reader's meeting row, kept as `name`-light.png and `name`-dark.png.
    void saveInBothSchemes(const QString &name)
    {
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            Theme::shared().appearance().setColorScheme(scheme);
            // Gives the window time to repaint in the new scheme before it is grabbed.
            processEventsFor(300ms);
            const QString path = screenshotFolder()
                + QStringLiteral("/%1-%2.png").arg(name, scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_TRUE(app->mainWindow()->grab().save(path)) << path.toStdString();
        }
        Theme::shared().appearance().setColorScheme(ColorScheme::Light);
    }

    // Returns the requests of this method for the transcript's own link. They add up over a test,
    // so a second link makes two PUTs and the newest is last().
    QList<standin::RecordedRequest> requests(const char *method, const QString &uuid) const
    {
        return server.requests(method, (QStringLiteral("/v1/calendar/recordings/") + uuid).toUtf8());
    }

    standin::StandinServer server;
    BrowserHandler browser;
    std::unique_ptr<QuendelApp> app;
};

TEST_F(CalendarLinkJourneyTest, TheReaderShowsTheMeetingAndIdentifiesTheSpeakersFromItsParticipants)
{
    open(linkedTranscript);
    CalendarRecordingLinkView *view = linkView();
    ASSERT_TRUE(view->link()->meeting);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->row()->titleLabel()->text(), QStringLiteral("Sprint retrospective"));
    EXPECT_TRUE(view->optionsButton()->isVisible());
    // Both tops are mapped into the reader's coordinates, since the y of widgets with different
    // parents can't be compared directly.
    EXPECT_GT(view->mapTo(reader(), QPoint(0, 0)).y(), reader()->headerView()->mapTo(reader(), QPoint(0, 0)).y())
        << "below the transcript's header";
    saveInBothSchemes(QStringLiteral("reader-meeting-link"));

    const QStringList before = reader()->utterancesDocument()->speakers();
    EXPECT_TRUE(before.contains(QStringLiteral("Speaker A"))) << before.join(u',').toStdString();
    ASSERT_NO_FATAL_FAILURE(chooseOption(view->identifySpeakersAction()));
    // Checked without a wait: the view must already be busy, with its menu button off, when the
    // menu click returns.
    EXPECT_TRUE(view->isBusy());
    EXPECT_FALSE(view->optionsButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !view->isBusy(); }, 30s));
    EXPECT_EQ(view->message(), QStringLiteral("Speaker names updated. Reopen the transcript to see the changes."));
    EXPECT_TRUE(view->messageLabel()->isVisible());
    EXPECT_EQ(server.requests("POST", (QStringLiteral("/v1/calendar/recordings/") + linkedTranscript + QStringLiteral("/identify-speakers")).toUtf8()).size(), 1);
    // Two or more status requests show that the view kept asking about the job and did not stop at
    // the first answer.
    EXPECT_GE(server.requests("GET", "/v1/calendar/jobs/{id}").size(), 2);
    saveInBothSchemes(QStringLiteral("reader-meeting-link-identified"));

    // Leaving and coming back makes the reader load the transcript again, which is what the
    // message asks of the user. The same link view serves both transcripts, so its message has to
    // be cleared on the way.
    open(otherTranscript);
    EXPECT_FALSE(view->message()) << "another transcript shows its own link";
    open(linkedTranscript);
    // open() waits for the detail and the meeting link, not for the document's speakers, so these
    // need a wait of their own.
    ASSERT_TRUE(waitUntil([&] { return reader()->utterancesDocument() && !reader()->utterancesDocument()->speakers().isEmpty(); }));
    const QStringList after = reader()->utterancesDocument()->speakers();
    EXPECT_TRUE(after.contains(QStringLiteral("Demo User"))) << after.join(u',').toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("Alex Rivera"))) << after.join(u',').toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("Speaker A")));
}

TEST_F(CalendarLinkJourneyTest, UnlinkLinkWithANewTitleAndChooseAnotherMeeting)
{
    // The event-title preference on: a link renames the transcript after its meeting.
    const CalendarPreferences preferences{true, true, true};
    // Awaited before any link is made, and the reply is checked, because the renames below depend
    // on this preference.
    ASSERT_EQ(await(updateCalendarPreferences(app->apiClient(), preferences)).eventTitleEnabled, true);

    open(linkedTranscript);
    CalendarRecordingLinkView *view = linkView();
    const QString oldTitle = summary(linkedTranscript)->headline;
    const QString otherTitle = summary(otherTranscript)->headline;
    ASSERT_NO_FATAL_FAILURE(chooseOption(view->unlinkMeetingAction()));
    // A link that is present but has no meeting means the transcript is known to be unlinked. An
    // absent link would not show that.
    ASSERT_TRUE(waitUntil([&] { return view->link() && !view->link()->meeting; }));
    EXPECT_EQ(requests("DELETE", linkedTranscript).size(), 1);
    EXPECT_FALSE(view->row()->isVisible());
    ASSERT_TRUE(view->linkButton()->isVisible());
    saveInBothSchemes(QStringLiteral("reader-meeting-link-unlinked"));

    clickInWindow(view->linkButton());
    chooseInPicker(CalendarMeetingPicker::pastPeriod, QStringLiteral("Hiring sync"));
    ASSERT_TRUE(waitUntil([&] { return view->link() && view->link()->meeting; }));
    // The count is asserted first because first() must not be called on an empty list.
    ASSERT_EQ(requests("PUT", linkedTranscript).size(), 1);
    EXPECT_EQ(requests("PUT", linkedTranscript).first().jsonBody(), json({{"calendar_event_id", "demo-event-hiring"}}));
    EXPECT_EQ(view->row()->titleLabel()->text(), QStringLiteral("Hiring sync"));
    // The library's row is waited for separately: the reader showing the meeting doesn't prove
    // that the list has the new headline.
    ASSERT_TRUE(waitUntil([&] { return summary(linkedTranscript)->headline == QStringLiteral("Hiring sync"); }))
        << "the library shows the meeting's title";
    EXPECT_EQ(summary(otherTranscript)->headline, otherTitle) << "no other transcript is renamed";
    // Had the transcript carried this title from the start, the wait for the rename would have
    // proved nothing.
    EXPECT_NE(oldTitle, QStringLiteral("Hiring sync"));

    ASSERT_NO_FATAL_FAILURE(chooseOption(view->chooseMeetingAction()));
    chooseInPicker(CalendarMeetingPicker::upcomingPeriod, QStringLiteral("Design review"));
    // A meeting was already linked, so waiting for just any meeting would end at once. The title
    // tells the new one from the old.
    ASSERT_TRUE(waitUntil([&] { return view->row()->titleLabel()->text() == QStringLiteral("Design review"); }));
    ASSERT_EQ(requests("PUT", linkedTranscript).size(), 2);
    EXPECT_EQ(requests("PUT", linkedTranscript).last().jsonBody(), json({{"calendar_event_id", "demo-event-design"}}));
    ASSERT_TRUE(waitUntil([&] { return summary(linkedTranscript)->headline == QStringLiteral("Design review"); }));

    // A link the service fails reads as a failure, in the error colour, and keeps the meeting shown.
    server.once("PUT", (QStringLiteral("/v1/calendar/recordings/") + linkedTranscript).toUtf8(),
                standin::Reply::json(500, {{"message", "Database timeout"}}));
    ASSERT_NO_FATAL_FAILURE(chooseOption(view->chooseMeetingAction()));
    chooseInPicker(CalendarMeetingPicker::pastPeriod, QStringLiteral("Hiring sync"));
    ASSERT_TRUE(waitUntil([&] { return view->messageIsError() && view->messageLabel()->isVisible(); }));
    EXPECT_EQ(view->row()->titleLabel()->text(), QStringLiteral("Design review"));
    // Read while the scheme is light, before the screenshots switch it.
    const QColor shown = view->messageLabel()->palette().color(QPalette::WindowText);
    // Red must exceed green by more than 80: red 200 with green 60 passes, as 200 > 140, while a
    // grey of 120 and 120 fails, as 120 is not above 200.
    EXPECT_GT(shown.red(), shown.green() + 80) << shown.name().toStdString();
    saveInBothSchemes(QStringLiteral("reader-meeting-link-error"));
}

TEST_F(CalendarLinkJourneyTest, TheMeetingPickerIsUsedWithTheKeyboardFromItsList)
{
    open(linkedTranscript);
    CalendarRecordingLinkView *view = linkView();
    ASSERT_NO_FATAL_FAILURE(chooseOption(view->chooseMeetingAction()));
    CalendarMeetingPicker *picker = view->picker();
    ASSERT_TRUE(picker && picker->isVisible());
    // QApplication::focusWidget() reports focus only within the active window, so the check below
    // needs the picker active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
    EXPECT_EQ(QApplication::focusWidget(), picker->listView()) << "it opens in the list, not on Cancel";
    ASSERT_TRUE(waitUntil([&] { return !picker->isLoading(); }));
    clickInWindow(picker->periodButton(CalendarMeetingPicker::upcomingPeriod));
    // More than one meeting is needed, because the keys below go to the second row.
    ASSERT_TRUE(waitUntil([&] {
        return picker->period() == CalendarMeetingPicker::upcomingPeriod && !picker->isLoading() && picker->events().size() > 1;
    }));

    // Down from the controls above the list goes into it: from a period, and from Cancel.
    for (QWidget *above : {static_cast<QWidget *>(picker->periodButton(CalendarMeetingPicker::pastPeriod)),
                           static_cast<QWidget *>(picker->cancelButton())}) {
        above->setFocus(Qt::BacktabFocusReason);
        // The list holds focus before each round, so without this check the one after the key
        // press could pass though the key did nothing.
        ASSERT_EQ(QApplication::focusWidget(), above);
        QTest::keyClick(above, Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), picker->listView()) << above->metaObject()->className();
    }

    // Down walks the meetings; Return links the one reached.
    QListView *list = picker->listView();
    // Home makes row 0 current whatever was current before, so a single Down must reach row 1.
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentIndex().row(), 1);
    // Copied before Return is pressed, so that the comparison below doesn't depend on the picker
    // still being there.
    const CalendarEvent second = picker->events().at(1);
    QTest::keyClick(list, Qt::Key_Return);
    // Compared by id because the transcript was linked to a meeting all along.
    ASSERT_TRUE(waitUntil([&] { return view->link() && view->link()->meeting && view->link()->meeting->id == second.id; }));
    EXPECT_EQ(requests("PUT", linkedTranscript).last().jsonBody(), json({{"calendar_event_id", second.id.toStdString()}}));
}

} // namespace
