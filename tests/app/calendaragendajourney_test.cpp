// The calendar screen through the whole application against the demo stand-in, from the main
// window's toolbar: the agenda and its pages and periods, the connection sheet, a past meeting's
// detail with its linked recordings and "Join meeting", and a recording started from a meeting,
// after which the meeting's detail offers no second start.
// Under a real X server, with screenshots of the agenda and the detail in light and dark.

#include "appjourney.h"
#include "calendar/calendaragendaeventrow.h"
#include "calendar/calendaragendapanel.h"
#include "calendar/calendareventdetail.h"
#include "calendar/calendartoolbarbutton.h"
#include "calendar/calendartoolbarpopover.h"
#include "calendar/calendarview.h"
#include "calendar/capture/calendarcapturestate.h"
#include "recording/audiofixtures.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/recordingdestination.h"
#include "screenshotfolder.h"
#include "ui/design/focusring.h"
#include "ui/design/theme.h"
#include "ui/navigation/workspaceshellstate.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/accountviewstate.h"
#include "window/accountwindowtoolbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

/// Records the addresses handed to the desktop's opener.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    QList<QUrl> addresses;
public Q_SLOTS:
    void open(const QUrl &address) { addresses.append(address); }
};

QString schemeName(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

/// `window` with `sheet` drawn over it where it shows, kept as `name`-`scheme`.png.
void saveWindow(QWidget *window, QWidget *sheet, const QString &name, ColorScheme scheme)
{
    processEventsFor(300ms);
    QImage image = window->grab().toImage();
    if (sheet && sheet->isVisible()) {
        QPainter painter(&image);
        const QPixmap drawn = sheet->grab();
        painter.drawPixmap((image.width() - drawn.width()) / 2, 80, drawn);
    }
    const QString path = screenshotFolder() + QStringLiteral("/%1-%2.png").arg(name, schemeName(scheme));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

class CalendarAgendaJourneyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(waitUntil([] { return monitorDeliversPromptly("speakers.monitor"); }, 20s));
        ASSERT_TRUE(server.listen());
        pointApplicationAt(server);
        // The look the application's main installs: its style, font and the palette that follows the scheme.
        Theme::shared().applyToApplication();
        QDir(recordingsFolderPath()).removeRecursively();
    }

    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        endJourney(app);
    }

    AccountView *accountView() const { return app->mainWindow()->findChild<AccountView *>(); }

    /// Opens the calendar as a user does: the toolbar's calendar button, then "Open Calendar" in its popover.
    CalendarView *openCalendar() { return openCalendarFromToolbar(*accountView()); }

    /// Shows the library instead of the calendar with a click on the sidebar's "All Transcripts".
    void leaveCalendar()
    {
        LibraryPanelView *rows = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return accountView() && (rows = accountView()->findChild<LibraryPanelView *>()) && rows->isVisible()
                && static_cast<LibraryPanelModel *>(rows->model())->rowOf(LibraryPanelItemKind::SectionEntry) >= 0;
        }));
        auto *entries = static_cast<LibraryPanelModel *>(rows->model());
        const QModelIndex allTranscripts = entries->index(entries->rowOf(LibraryPanelItemKind::SectionEntry));
        clickInWindow(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(allTranscripts).center());
    }

    static bool settled(CalendarView *view) { return view && !view->isLoading() && !view->events().isEmpty(); }

    standin::StandinServer server;
    BrowserHandler browser;
    OpenedAddresses opened;
    std::unique_ptr<QuendelApp> app;
};

TEST_F(CalendarAgendaJourneyTest, TheAgendaPagesSwitchesPeriodOpensAMeetingJoinsItAndRecordsAnother)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    app = std::make_unique<QuendelApp>();
    app->showMainWindow();
    ASSERT_TRUE(signIn(*app, browser));
    // The agenda as it opens, in dark and then in light.
    CalendarView *agenda = nullptr;
    for (const auto scheme : {ColorScheme::Dark, ColorScheme::Light}) {
        Theme::shared().appearance().setColorScheme(scheme);
        ASSERT_NO_FATAL_FAILURE(leaveCalendar());
        agenda = openCalendar();
        ASSERT_TRUE(agenda);
        EXPECT_EQ(accountView()->routedContent(), accountView()->calendarSlot());
        ASSERT_TRUE(waitUntil([&] { return settled(agenda); }));
        saveWindow(app->mainWindow(), nullptr, QStringLiteral("calendar-agenda"), scheme);
    }
    EXPECT_EQ(agenda->period(), QStringLiteral("upcoming"));
    EXPECT_EQ(agenda->events().size(), 5);
    EXPECT_EQ(agenda->nextOffset(), 5);

    // The next page, then the past.
    CalendarAgendaPanel *panel = agenda->panel();
    ASSERT_TRUE(panel->loadMoreButton()->isVisible());
    clickInWindow(panel->loadMoreButton());
    ASSERT_TRUE(waitUntil([&] { return agenda->events().size() == 6 && !agenda->isLoading(); }));
    EXPECT_EQ(server.requests("GET", "/v1/calendar/events").last().queryValue(QStringLiteral("offset")), QStringLiteral("5"));
    EXPECT_FALSE(panel->loadMoreButton()->isVisible());
    clickInWindow(panel->periodTab(QStringLiteral("past")));
    ASSERT_TRUE(waitUntil([&] { return settled(agenda) && agenda->period() == QStringLiteral("past"); }));
    EXPECT_EQ(server.requests("GET", "/v1/calendar/events").last().queryValue(QStringLiteral("period")), QStringLiteral("past"));
    EXPECT_EQ(agenda->events().first().id, QStringLiteral("demo-event-retro"));
    QStringList pastIDs;
    for (const CalendarEvent &event : agenda->events())
        pastIDs << event.id;

    // "Calendars" opens the connection sheet; closing it loads the first page again.
    clickInWindow(panel->settingsButton());
    QDialog *sheet = agenda->connectionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Calendar connections"));
    const qsizetype loads = server.requests("GET", "/v1/calendar/events").size();
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return server.requests("GET", "/v1/calendar/events").size() > loads && !agenda->isLoading(); }));
    EXPECT_EQ(server.requests("GET", "/v1/calendar/events").last().queryValue(QStringLiteral("offset")), QStringLiteral("0"));

    // The past retrospective: its linked recordings, its meeting address.
    CalendarAgendaEventRow *retro = nullptr;
    ASSERT_TRUE(waitUntil([&] { return !panel->rows().isEmpty() && (retro = panel->rows().first())->openButton()->isVisible(); }));
    ASSERT_EQ(retro->event().id, QStringLiteral("demo-event-retro"));
    EXPECT_FALSE(retro->recordButton());
    CalendarEventDetail *detail = nullptr;
    for (const auto scheme : {ColorScheme::Dark, ColorScheme::Light}) {
        Theme::shared().appearance().setColorScheme(scheme);
        if (detail) {
            clickInWindow(detail->doneButton());
            ASSERT_TRUE(waitUntil([&] { return !agenda->detailSheet(); }));
        }
        clickInWindow(retro->openButton());
        detail = agenda->detailSheet();
        ASSERT_TRUE(detail);
        ASSERT_TRUE(waitUntil([&] { return !detail->isLoading(); }));
        saveWindow(app->mainWindow(), detail, QStringLiteral("calendar-event-detail"), scheme);
    }
    EXPECT_EQ(server.requests("GET", "/v1/calendar/events/demo-event-retro").size(), 2);
    ASSERT_EQ(detail->recordingLinks().size(), 2);
    EXPECT_EQ(detail->recordingLinks()[0]->text(), QStringLiteral("Sprint retrospective"));
    EXPECT_EQ(detail->recordingLinks()[1]->text(), QStringLiteral("Recording"));
    EXPECT_FALSE(detail->startRecordingButton()) << "the meeting has ended";

    // Tab reaches the participants; the focus ring drawn around them leaves the first name whole.
    auto *people = detail->findChild<QScrollArea *>(QStringLiteral("eventParticipants"));
    ASSERT_TRUE(people);
    detail->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(detail));
    for (int step = 0; step < 12 && QApplication::focusWidget() != people; ++step)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : detail, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), people);
    ASSERT_EQ(FocusRing::target(), people);
    const QLabel *first = detail->participantLabels().first();
    const QRect name(first->mapTo(people, QPoint(0, 0)), first->size());
    constexpr int ringWidth = 2;
    EXPECT_TRUE(people->rect().adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth).contains(name))
        << name.x() << ',' << name.y() << ' ' << name.width() << 'x' << name.height();
    saveWindow(app->mainWindow(), detail, QStringLiteral("calendar-event-detail-focus"), ColorScheme::Light);

    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "open");
    ASSERT_TRUE(detail->joinButton());
    clickInWindow(detail->joinButton());
    clickInWindow(detail->recordingLinks()[0]);
    ASSERT_EQ(opened.addresses.size(), 2);
    EXPECT_EQ(opened.addresses[0], QUrl(QStringLiteral("https://meet.example.invalid/retro")));
    const QUrl recordingLink = opened.addresses[1];
    EXPECT_EQ(recordingLink.host(), server.baseUrl().host()) << "the web application of the build settings";
    EXPECT_EQ(QUrlQuery(recordingLink).queryItemValue(QStringLiteral("transcript_uuid")),
              QStringLiteral("7d1c2f0e-4b7a-4c55-9a5e-2f1b0c9e8a11"));
    clickInWindow(detail->doneButton());
    ASSERT_TRUE(waitUntil([&] { return !agenda->detailSheet(); }));

    // The meeting happening now, recorded from its detail.
    clickInWindow(panel->periodTab(QStringLiteral("upcoming")));
    ASSERT_TRUE(waitUntil([&] { return settled(agenda) && agenda->period() == QStringLiteral("upcoming"); }));
    // The rows of the new period are laid out before a user can press one.
    CalendarAgendaEventRow *now = nullptr;
    ASSERT_TRUE(waitUntil([&] { return !panel->rows().isEmpty() && (now = panel->rows().first())->openButton()->isVisible(); }));
    ASSERT_EQ(now->event().id, QStringLiteral("demo-event-now"));
    clickInWindow(now->openButton());
    detail = agenda->detailSheet();
    ASSERT_TRUE(detail && detail->startRecordingButton());
    QPointer<CalendarEventDetail> closing = detail;
    clickInWindow(detail->startRecordingButton());
    EXPECT_FALSE(agenda->detailSheet());
    EXPECT_TRUE(!closing || !closing->isVisible());
    RecordingViewModel &model = app->recordingModel();
    ASSERT_TRUE(waitUntil([&] { return model.isRecording() && !model.isBusy(); }, 30s)) << model.errorMessage().toStdString();
    ASSERT_TRUE(model.calendar().event());
    EXPECT_EQ(model.calendar().event()->id, QStringLiteral("demo-event-now"));
    EXPECT_GE(server.requests("GET", "/v1/calendar/events/demo-event-now").size(), 2) << "the detail's and the recording's";

    // While it records, the meeting's detail offers no second start, as the agenda's rows do not.
    // (The agenda may have built its rows again meanwhile.)
    ASSERT_TRUE(waitUntil([&] {
        if (panel->rows().isEmpty())
            return false;
        now = panel->rows().first();
        return now->event().id == QStringLiteral("demo-event-now") && now->recordButton()
            && !now->recordButton()->isEnabled() && now->openButton()->isVisible();
    }));
    clickInWindow(now->openButton());
    detail = agenda->detailSheet();
    ASSERT_TRUE(detail && detail->startRecordingButton());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail));
    EXPECT_FALSE(detail->startRecordingButton()->isEnabled());
    saveWindow(app->mainWindow(), detail, QStringLiteral("calendar-event-detail-recording"), ColorScheme::Light);
    clickInWindow(detail->startRecordingButton());
    processEventsFor(300ms);
    EXPECT_EQ(agenda->detailSheet(), detail) << "a press on the disabled button leaves the sheet open";
    EXPECT_TRUE(detail->isVisible());
    EXPECT_TRUE(model.isRecording());
    clickInWindow(detail->doneButton());
    ASSERT_TRUE(waitUntil([&] { return !agenda->detailSheet(); }));

    // Another screen and back, leaving while the past loads: the agenda starts again at "upcoming"
    // with its first page alone, and nothing of the past reaches it. (Its own first load may end
    // within the click that opens it, so its list is judged once it has settled.)
    clickInWindow(panel->periodTab(QStringLiteral("past")));
    ASSERT_NO_FATAL_FAILURE(leaveCalendar());
    ASSERT_TRUE(waitUntil([&] { return !accountView()->calendarScreen(); }));
    CalendarView *again = openCalendar();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->period(), QStringLiteral("upcoming"));
    ASSERT_TRUE(waitUntil([&] { return settled(again); }));
    processEventsFor(300ms);
    EXPECT_EQ(again->period(), QStringLiteral("upcoming"));
    EXPECT_EQ(again->events().size(), 5);
    for (const CalendarEvent &event : again->events())
        EXPECT_FALSE(pastIDs.contains(event.id)) << event.id.toStdString() << " of the past in the upcoming agenda";
}

} // namespace

#include "calendaragendajourney_test.moc"
