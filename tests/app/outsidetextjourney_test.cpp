// Outside text through the whole window, against the demo, whose meeting titles, transcript title,
// collection, person, speaker, organization and calendar account names carry links, images, bold
// and "&": every visible label, button, menu item, tab and tooltip shows them as written (never as
// HTML, never with a shortcut: Alt with the letter after an "&" does nothing), and the calendar's
// disconnect question opens no link. Under a real X server.

#include "appjourney.h"
#include "calendar/calendaragendaeventrow.h"
#include "calendar/calendaragendapanel.h"
#include "calendar/calendarconnectionpanel.h"
#include "calendar/calendarconnectionsheet.h"
#include "calendar/calendarconnectionview.h"
#include "calendar/calendarelidedlabel.h"
#include "calendar/calendareventdetail.h"
#include "calendar/calendartoolbarbutton.h"
#include "calendar/calendartoolbarpopover.h"
#include "calendar/calendarview.h"
#include "account/workspaceswitcherrow.h"
#include "account/workspaceswitcherview.h"
#include "recording/flow/recordingviewmodel.h"
#include "screenshotfolder.h"
#include "session/workspacestore.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "standin/demohostilenames.h"
#include "standin/demolibrary.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/reader/transcriptnativerow.h"
#include "ui/design/theme.h"
#include "ui/navigation/workspaceshellstate.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/accountviewstate.h"
#include "window/accountwindowtoolbar.h"
#include "window/transcriptfindbar.h"
#include "window/transcriptheaderview.h"
#include "window/transcriptreadercolumn.h"
#include "windowclick.h"
#include "workspaceadmin/workspaceadministrationview.h"
#include "workspaceadmin/workspaceadminnavigationrow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

/// Records every address handed to the desktop's opener.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    // Each address appears here in the order it was opened. The first test needs the list to stay
    // empty after clicking through the disconnect question.
    QList<QUrl> addresses;
public Q_SLOTS:
    // QDesktopServices calls this slot by its name, given as the string "open" in SetUp, so
    // renaming it or changing its QUrl parameter breaks the recording without a compile error.
    void open(const QUrl &address) { addresses.append(address); }
};

const QStringList &hostileTexts()
{
    // Built once on first use and then shared by reference. Each text listed here must turn up
    // somewhere in the first test's walk, so adding one also means showing it on a screen that
    // test visits.
    static const QStringList texts = [] {
        QStringList all;
        for (const char *text : {standin::hostileMeetingTitle, standin::hostileOffsiteTitle, standin::hostilePersonName,
                                 standin::hostileCalendarAccountName, standin::hostileTranscriptTitle,
                                 standin::hostileCollectionName, standin::hostileSpeakerName})
            all << QString::fromUtf8(text);
        return all;
    }();
    return texts;
}

/// The outside names with a lone "&", a doubled "&&" and a trailing "&" that buttons show: the
/// organization (in the workspace switcher and the administration's navigation) and the speakers
/// (in the find bar's speaker filter).
const QStringList &ampersandNames()
{
    // The order matters: the find bar part of the second test takes entries 1 and 2 as the
    // speakers, while entry 0 is the organization.
    static const QStringList names{QString::fromUtf8(standin::hostileOrganizationName),
                                   QString::fromUtf8(standin::hostileSpeakerName),
                                   QString::fromUtf8(standin::hostileSecondSpeakerName)};
    return names;
}

/// The keys that would press a button showing `raw` if its "&" made a shortcut: Alt with the
/// character after each lone "&".
QList<QKeyCombination> mnemonicKeysOf(const QString &raw)
{
    QList<QKeyCombination> keys;
    // The loop stops one short of the end because a trailing "&" has no character after it and so
    // can make no shortcut.
    for (qsizetype i = 0; i + 1 < raw.size(); ++i) {
        if (raw[i] != u'&')
            continue;
        // A doubled "&&" stands for a literal "&", so both characters are stepped over. "R&&D"
        // gives no key, while "R&D" gives Alt+D.
        if (raw[i + 1] == u'&') {
            ++i;
            continue;
        }
        // The character is upper-cased and parsed as a key sequence. One that parses to nothing is
        // left out, so key[0] is read only from a sequence that has a key.
        const QKeySequence key = QKeySequence::fromString(QString(raw[i + 1].toUpper()));
        if (!key.isEmpty())
            keys << QKeyCombination(Qt::AltModifier, key[0].key());
    }
    return keys;
}

/// What text in `format` shows: rich text as Qt lays it out, anything else as it stands.
QString shownText(const QString &text, Qt::TextFormat format)
{
    // AutoText is Qt's default label format and lets Qt guess from the content, so the same guess
    // is made here. A name holding "<b>" can count as rich text without anybody asking for it.
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText().replace(QChar::LineSeparator, u'\n');
}

/// Button, menu and tab text as drawn: "&&" is one "&", a lone "&" marks the next character.
QString withoutMnemonics(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The marker is skipped and the character after it is kept whatever it is: "R&&D" becomes
        // "R&D", but "R&D" becomes "RD". An "&" at the very end has nothing to mark and stays.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown.append(text[i]);
    }
    return shown;
}

/// What the walk through the window found: which outside texts showed as written, and faults.
struct Walk {
    QSet<QString> seen;
    // Faults are gathered instead of failing at once, so that one run names each wrong widget it
    // meets. The test must report them itself at its end.
    QStringList faults;

    void text(const QString &where, const QString &raw, Qt::TextFormat format)
    {
        const QString shown = shownText(raw, format);
        // Markup in the raw text that is gone from the shown text was taken as HTML. Rich
        // "<b>Plan</b>" shows "Plan" and is a fault. Escaped "&lt;b&gt;" has no raw "<b>", shows
        // as "<b>", and passes.
        for (const char *markup : {"<a href", "<img", "<b>"}) {
            if (raw.contains(QLatin1String(markup)) && !shown.contains(QLatin1String(markup)))
                faults << where + QStringLiteral(" reads outside text as HTML: ") + raw;
        }
        // Matching by "contains" lets a name count when it sits inside a longer label, such as one
        // that adds a time or a count.
        for (const QString &hostile : hostileTexts())
            if (shown.contains(hostile))
                seen.insert(hostile);
    }

    void shortcutText(const QString &where, const QString &raw)
    {
        const QString shown = withoutMnemonics(raw);
        for (const QString &hostile : hostileTexts()) {
            // An unescaped name loses its "&" in `shown` and so is not found here. It then stays
            // out of `seen`, and the test's closing check reports it as never shown. The mnemonic
            // check catches a name shown properly beside some other lone "&".
            if (shown.contains(hostile)) {
                seen.insert(hostile);
                if (!QKeySequence::mnemonic(raw).isEmpty())
                    faults << where + QStringLiteral(" makes a shortcut of: ") + raw;
            }
        }
        // Elided text still carries the telltale pieces of the names.
        for (const QString &piece : {QStringLiteral("R&D"), QStringLiteral("& Co")}) {
            // "R&&D" does not contain "R&D", so an escaped name passes at the first condition. "&&
            // Co" does contain "& Co", which is why the doubled form is looked for as well before
            // a fault is noted.
            if (raw.contains(piece) && !raw.contains(QString(piece).replace(u'&', QStringLiteral("&&"))))
                faults << where + QStringLiteral(" makes a shortcut of: ") + raw;
        }
    }

    void toolTip(QWidget *widget, const QPoint &at, const QString &where)
    {
        // The help event goes straight to the widget, which spares the walk the hover delay and
        // any real pointer movement. The widget answers it as it would a resting mouse, so
        // tooltips made on demand are read too.
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
        // The tooltip is read as AutoText because QToolTip makes the same guess between plain and
        // rich text as a label does.
        if (QToolTip::isVisible())
            text(where + QStringLiteral(" tooltip"), QToolTip::text(), Qt::AutoText);
        QToolTip::hideText();
    }

    void widget(QWidget *widget)
    {
        // Class and object name together let a fault message point to the widget, even when the
        // object name is empty.
        const QString where = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ')
            + widget->objectName();
        // The checks are separate ifs, not a chain, since the tooltip check applies to labels,
        // buttons and tab bars alike.
        if (auto *label = qobject_cast<QLabel *>(widget))
            text(where, label->text(), label->textFormat());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            shortcutText(where, button->text());
        if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            for (int index = 0; index < tabs->count(); ++index)
                shortcutText(where, tabs->tabText(index));
        }
        if (!widget->toolTip().isEmpty())
            toolTip(widget, widget->rect().center(), where);
        // Rows are painted by a delegate and are no widgets, so findChildren cannot reach their
        // text. It is read from the model instead, first column only and at most 200 rows, to
        // bound the time on long lists.
        if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model()) {
            // Item views draw their rows' text as plain text and show each row's own tooltip.
            for (int row = 0; row < qMin(view->model()->rowCount(), 200); ++row) {
                const QModelIndex index = view->model()->index(row, 0);
                text(where + QStringLiteral(" row"), index.data().toString(), Qt::PlainText);
                const QRect shown = view->visualRect(index);
                // Rows scrolled out of view have no place where the mouse could rest, so only rows
                // touching the viewport are asked for a tooltip. The event goes to the viewport
                // because visualRect uses its coordinates.
                if (shown.intersects(view->viewport()->rect()))
                    toolTip(view->viewport(), shown.center(), where + QStringLiteral(" row"));
            }
        }
    }

    /// Every widget shown now, in every window.
    void windows()
    {
        // Popovers and dialogs are top-level widgets of their own, so walking the main window
        // alone would miss them. A dialog with a parent can be met twice, once as a window and
        // once as a child. That is harmless for `seen`, which is a set.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            widget(top);
            for (QWidget *child : top->findChildren<QWidget *>())
                if (child->isVisible())
                    widget(child);
        }
    }

    void menu(QMenu *menu)
    {
        // Submenus are followed through their actions without being opened, so their items are
        // checked even though they are not on screen.
        for (QAction *action : menu->actions()) {
            shortcutText(QStringLiteral("menu item"), action->text());
            if (action->menu())
                this->menu(action->menu());
        }
    }
};

/// The links a label's text holds as it is drawn.
int linksIn(const QLabel *label)
{
    // Text that shows exactly as it is stored was not read as HTML, so an address in it is only
    // characters and no link. Without this early return, setHtml below would make a link of markup
    // that the label draws literally.
    if (shownText(label->text(), label->textFormat()) == label->text())
        return 0;
    QTextDocument document;
    document.setHtml(label->text());
    int links = 0;
    // A fragment is a run of text with one format, so a link with a bold word inside counts more
    // than once. Callers should rely only on zero or not zero.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            links += fragment.fragment().charFormat().isAnchor() ? 1 : 0;
    return links;
}

/// Runs `inMenu` on the popup menu that clicking `control` opens (a menu runs its own event loop).
void clickIntoMenu(QWidget *control, std::function<void(QMenu *)> inMenu)
{
    bool ran = false;
    // The timer has to be set before the click. A menu that runs its own event loop keeps
    // clickInWindow from returning until it closes, and only a callback fired from inside that
    // loop can reach it.
    QTimer::singleShot(300, control, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "no menu opened";
        ran = true;
        inMenu(menu);
        // `inMenu` may only read the menu and leave it open. Closing it here ends the menu's loop,
        // so that the click below can return.
        if (menu->isVisible())
            menu->close();
    });
    clickInWindow(control);
    // A menu that does not block lets the click return before the timer fires, so this waits for
    // the callback. It also fails when no menu came up, as `ran` then stays false.
    ASSERT_TRUE(waitUntil([&] { return ran; }));
}

void clickAction(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        // The action's raw text is compared, with any "&&" still in it, so callers pass the text
        // exactly as the action holds it.
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    ADD_FAILURE() << "no menu item " << text.toStdString();
}

QString schemeName()
{
    // The scheme goes into the file name, so a test that runs in both schemes keeps two pictures
    // instead of overwriting the first.
    return Theme::shared().isDark() ? QStringLiteral("dark") : QStringLiteral("light");
}

/// The window with the dialog `over` it (if any) drawn where it shows, kept as `name`-light/dark.png.
void saveWindow(QWidget *window, QWidget *over, const QString &name)
{
    // Gives pending layout, painting and short animations time to finish before the picture is
    // taken.
    processEventsFor(300ms);
    QImage image = window->grab().toImage();
    if (over && over->isVisible()) {
        // Grabbing a window draws only that window and its children, not a separate popover or
        // dialog above it. That one is painted in at its offset from the window's corner, and what
        // reaches beyond the window is cut off.
        QPainter painter(&image);
        painter.drawPixmap(window->mapFromGlobal(over->mapToGlobal(QPoint(0, 0))), over->grab());
    }
    const QString path = screenshotFolder() + QStringLiteral("/%1-%2.png").arg(name, schemeName());
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

class OutsideTextJourneyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order counts: the server must listen, the application must point at it and the demo
        // must be installed before QuendelApp exists, so that its first requests already find the
        // demo. A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(server.listen());
        pointApplicationAt(server);
        standin::installDemoLibrary(server);
        Theme::shared().applyToApplication();
        // From here on, opening an http, https or file address through QDesktopServices calls
        // `opened` instead of the desktop, so a link that works by mistake leaves a record.
        for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file")})
            QDesktopServices::setUrlHandler(scheme, &opened, "open");
        app = std::make_unique<QuendelApp>();
        app->showMainWindow();
        ASSERT_TRUE(signIn(*app, browser));
        // After signing in, the account screen and its toolbar may take a moment. The tests use
        // both without a null check, so they are awaited here.
        ASSERT_TRUE(waitUntil([&] { return accountView() && accountView()->toolbar(); }));
    }

    void TearDown() override
    {
        // The handlers are registered for the whole process and point at a member of this fixture,
        // so they must be gone before it is destroyed.
        for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file")})
            QDesktopServices::unsetUrlHandler(scheme);
        app.reset();
        // The theme is shared by all tests in the process. A test that stops at a failed assertion
        // during its dark turn would otherwise leave the next one dark.
        Theme::shared().appearance().setColorScheme(ColorScheme::Light);
        processEventsFor(50ms);
    }

    AccountView *accountView() const
    {
        // Gives null while another screen is current. The view is looked up afresh on each call,
        // so no pointer to a replaced screen is kept.
        return qobject_cast<AccountView *>(app->mainWindow()->rootView()->currentScreen());
    }
    QWidget *window() const { return app->mainWindow(); }

    CalendarToolbarButton *calendarButton() const { return accountView()->toolbar()->calendarButton(); }

    /// Opens the calendar screen as a user does: the toolbar's calendar, then "Open Calendar".
    CalendarView *openCalendar()
    {
        if (!openCalendarFromToolbar(*accountView()))
            return nullptr;
        CalendarView *agenda = nullptr;
        // The screen is looked up again at each poll and counts as ready only once it has stopped
        // loading and has events, since an agenda just opened has no rows to check yet.
        waitUntil([&] { return (agenda = accountView()->calendarScreen()) && !agenda->isLoading() && !agenda->events().isEmpty(); });
        return agenda;
    }

    CalendarAgendaEventRow *agendaRow(CalendarView *agenda, const char *title) const
    {
        // Titles are compared in full with the event's own title, not with the label, which may be
        // shortened. Null means that the panel holds no such row now.
        for (CalendarAgendaEventRow *row : agenda->panel()->rows())
            if (row->event().title == QString::fromUtf8(title))
                return row;
        return nullptr;
    }

    /// Opens the library's transcript `id` and waits for its reader.
    void openTranscript(int id)
    {
        // The demo's identifiers follow this pattern, so 59 stands for "demo-transcript-59". The
        // uuid finds the list entry, and clicking the row takes that entry's recordId.
        const QString uuid = QStringLiteral("demo-transcript-%1").arg(id);
        TranscriptListViewModel &list = accountView()->controller()->transcriptsModel();
        ASSERT_TRUE(waitUntil([&] {
            return std::any_of(list.transcripts().begin(), list.transcripts().end(),
                               [&](const TranscriptSummary &row) { return row.uuid == uuid; });
        }, 20s));
        for (const TranscriptSummary &row : list.transcripts())
            if (row.uuid == uuid) {
                ASSERT_TRUE(clickLibraryRow(*accountView(), row.recordId));
            }
        ASSERT_TRUE(waitUntil([&] {
            const auto &detail = list.selectedTranscriptDetail();
            // Comparing the uuid matters when a transcript is already open: its loaded detail
            // would otherwise end the wait before the new one has arrived.
            return accountView()->controller()->hasLoadedDetail() && detail && detail->uuid == uuid;
        }, 20s));
        processEventsFor(500ms);
    }

    // Members are destroyed in reverse order, so `app`, declared last, goes before the server and
    // the recorder it talks to. Keep it last.
    standin::StandinServer server;
    BrowserHandler browser;
    OpenedAddresses opened;
    std::unique_ptr<QuendelApp> app;
};

TEST_F(OutsideTextJourneyTest, EveryOutsideNameShowsAsWrittenInEveryLabelButtonMenuAndTooltip)
{
    // Tooltips, popups, focus and grabs depend on the window system, so another platform plugin
    // fails the test here instead of giving results that mean little.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    Walk walk;
    // The popover opened later lists these meetings, so they must have arrived first.
    ASSERT_TRUE(waitUntil([&] { return !calendarButton()->upcomingEvents().isEmpty(); }, 20s));

    // The library and its sidebar: the transcript's title, the collection.
    openTranscript(standin::hostileTranscriptID);
    walk.windows();
    // The transcript's menu, with its Collections.
    TranscriptHeaderView *header = accountView()->readerColumn()->headerView();
    ASSERT_TRUE(header->moreButton());
    // The button may be hidden in the current layout, and a click could not reach it then, so its
    // menu is walked only when it shows.
    if (header->moreButton()->isVisible())
        clickIntoMenu(header->moreButton(), [&](QMenu *menu) { walk.menu(menu); });
    saveWindow(window(), nullptr, QStringLiteral("outside-text-library"));

    // The long workshop, one of whose speakers is named from outside.
    openTranscript(59);
    walk.windows();

    // The toolbar's popover: the meetings, then the outside one picked.
    clickInWindow(calendarButton());
    CalendarToolbarPopover *popover = calendarButton()->popover();
    ASSERT_TRUE(waitUntil([&] { return popover->isVisible(); }));
    walk.windows();
    for (QAbstractButton *row : popover->rows()) {
        // The row is found by its accessible name, which only has to begin with the title, so
        // details after the title do not matter.
        if (row->accessibleName().startsWith(QString::fromUtf8(standin::hostileMeetingTitle))) {
            clickInWindow(row);
            break;
        }
    }
    // Fails as well when no row matched and nothing was clicked, because the detail title would
    // not be the outside one.
    ASSERT_EQ(popover->detailTitle()->text(), QString::fromUtf8(standin::hostileMeetingTitle));
    walk.windows();
    saveWindow(window(), popover, QStringLiteral("outside-text-popover"));
    QTest::keyClick(popover, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !popover->isVisible(); }));

    // The agenda, and the outside meeting's detail with its participants.
    CalendarView *agenda = openCalendar();
    ASSERT_TRUE(agenda);
    walk.windows();
    saveWindow(window(), nullptr, QStringLiteral("outside-text-agenda"));
    CalendarAgendaEventRow *row = agendaRow(agenda, standin::hostileMeetingTitle);
    ASSERT_TRUE(row);
    clickInWindow(row->openButton());
    ASSERT_TRUE(waitUntil([&] { return agenda->detailSheet() && !agenda->detailSheet()->isLoading(); }));
    walk.windows();
    clickInWindow(agenda->detailSheet()->doneButton());
    ASSERT_TRUE(waitUntil([&] { return !agenda->detailSheet(); }));

    // The calendar connections, with the account named from outside, and its disconnect question.
    clickInWindow(agenda->panel()->settingsButton());
    QDialog *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = agenda->connectionSheet()) && sheet->isVisible(); }));
    auto *connections = sheet->findChild<CalendarConnectionView *>();
    ASSERT_TRUE(connections);
    // On failure the message tells the stages apart: how many rows were built, how many requests
    // reached the server, and how many accounts the answer held, with -1 for no answer at all.
    ASSERT_TRUE(waitUntil([&] { return connections->panel()->accountRows().size() == 2; }, 10s))
        << connections->panel()->accountRows().size() << " rows; requests "
        << server.requests("GET", "/v1/calendar/connections").size() << "; answer accounts "
        << (connections->connection() ? connections->connection()->accounts.size() : -1);
    walk.windows();
    const CalendarConnectionPanel::AccountRow hostileAccount = connections->panel()->accountRows().last();
    // The row is taken by position, as the last one. This makes sure it is the account named from
    // outside before its menu is used.
    ASSERT_EQ(hostileAccount.account.displayName, QString::fromUtf8(standin::hostileCalendarAccountName));
    ASSERT_TRUE(waitUntil([&] { return hostileAccount.menuButton->isVisible(); }));
    clickIntoMenu(hostileAccount.menuButton, [&](QMenu *menu) { clickAction(menu, hostileAccount.disconnect->text()); });
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = connections->disconnectConfirmation()) && question->isVisible(); }));
    walk.windows();
    saveWindow(sheet, question, QStringLiteral("outside-text-disconnect"));
    for (QLabel *label : question->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        // Checked in two ways: the text must hold no link as laid out, and a real click on each
        // visible label must open nothing.
        EXPECT_EQ(linksIn(label), 0) << label->text().toStdString();
        clickInWindow(label);
    }
    // Opening an address may happen a little after the click, so the list is read only after a
    // short wait.
    processEventsFor(200ms);
    EXPECT_TRUE(opened.addresses.isEmpty()) << opened.addresses.value(0).toString().toStdString();
    QAbstractButton *cancel = nullptr;
    for (QAbstractButton *button : question->buttons())
        if (question->buttonRole(button) == QMessageBox::RejectRole)
            cancel = button;
    ASSERT_TRUE(cancel);
    clickInWindow(cancel);
    ASSERT_TRUE(waitUntil([&] { return !connections->disconnectConfirmation(); }));
    // Cancelling must leave the account connected, so no DELETE for it may have reached the
    // server.
    EXPECT_TRUE(server.requests("DELETE", "/v1/calendar/connections/43").isEmpty());
    sheet->reject();

    for (const QString &fault : std::as_const(walk.faults))
        ADD_FAILURE() << fault.toStdString();
    // Without this the test would also pass if a name never appeared on the screens visited, since
    // nothing would then be found wrong with it.
    for (const QString &hostile : hostileTexts())
        EXPECT_TRUE(walk.seen.contains(hostile)) << "never shown as written: " << hostile.toStdString();
}

TEST_F(OutsideTextJourneyTest, NamesWithAmpersandsShowAsWrittenInTheSwitcherTheAdministrationAndTheFindBar)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    QSet<QString> seen;
    QStringList faults;
    // Every button on screen that shows one of the names: as written, and without a shortcut.
    const auto walkButtons = [&](const QString &where) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
                if (!button->isVisible())
                    continue;
                // An unescaped "&" drops out here, so the name is not found and the check on
                // `seen` at the end reports it. Only buttons count, since only their text can turn
                // an "&" into a shortcut.
                const QString shown = withoutMnemonics(button->text());
                for (const QString &name : ampersandNames()) {
                    if (!shown.contains(name))
                        continue;
                    seen.insert(name);
                    if (!QKeySequence::mnemonic(button->text()).isEmpty())
                        faults << where + QStringLiteral(": a shortcut in ") + button->text();
                }
            }
        }
    };
    const auto pressMnemonics = [](QWidget *target) {
        // The keys of all the names are pressed each time, whichever of them is on screen. The
        // wait afterwards gives a wrongly triggered button time to act before the caller looks at
        // the result.
        for (const QString &name : ampersandNames())
            for (const QKeyCombination key : mnemonicKeysOf(name))
                QTest::keyClick(target, key.key(), key.keyboardModifiers());
        processEventsFor(200ms);
    };

    // The sidebar's workspace switcher, its popover listing the organization.
    WorkspaceStore &store = app->workspaceStore();
    ASSERT_TRUE(waitUntil([&] { return store.workspaces().size() >= 3; }, 20s));
    // Kept from before the popover opens, to compare with after the keys: a pressed row would have
    // changed the selection.
    const std::optional<QString> selected = store.selectedWorkspaceID();
    auto *switcher = accountView()->findChild<WorkspaceSwitcherView *>(QStringLiteral("sidebarWorkspaceSwitcher"));
    ASSERT_TRUE(switcher);
    ASSERT_TRUE(waitUntil([&] { return switcher->isEnabled(); }));
    clickInWindow(switcher);
    ASSERT_TRUE(waitUntil([&] { return switcher->isPopoverPresented(); }));
    bool listed = false;
    for (WorkspaceSwitcherRow *row : switcher->popover()->findChildren<WorkspaceSwitcherRow *>())
        listed = listed || row->name() == QString::fromUtf8(standin::hostileOrganizationName);
    EXPECT_TRUE(listed) << "the switcher does not list the organization by its name as written";
    walkButtons(QStringLiteral("switcher"));
    saveWindow(window(), switcher->popover(), QStringLiteral("outside-text-switcher"));
    pressMnemonics(switcher->popover());
    EXPECT_EQ(store.selectedWorkspaceID(), selected) << "Alt with a letter of a name switched the workspace";
    // Still open means that the keys did not press a row or another button that closes the
    // popover.
    EXPECT_TRUE(switcher->isPopoverPresented());

    // Manage Workspaces: the administration's list of workspaces, the organization among them.
    auto *manage = switcher->popover()->findChild<QPushButton *>(QStringLiteral("manage-workspaces"));
    ASSERT_TRUE(manage);
    clickInWindow(manage);
    SettingsWindow *settings = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (settings = SettingsWindowController::shared().window()) && settings->isVisible(); }));
    WorkspaceAdministrationView *administration = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The settings window may first show another pane, so pane and rows are looked up again at
        // each poll. Success needs a visible row with the organization's name, which also ensures
        // that `administration` is set below.
        auto *view = qobject_cast<QuendelSettingsView *>(settings->content());
        administration = view ? qobject_cast<WorkspaceAdministrationView *>(view->currentPane()) : nullptr;
        if (!administration)
            return false;
        for (auto *row : administration->findChildren<WorkspaceAdminNavigationRow *>())
            if (row->isVisible() && row->title() == QString::fromUtf8(standin::hostileOrganizationName))
                return true;
        return false;
    }, 20s));
    walkButtons(QStringLiteral("administration"));
    EXPECT_TRUE(seen.contains(QString::fromUtf8(standin::hostileOrganizationName)));
    saveWindow(settings, nullptr, QStringLiteral("outside-text-administration"));
    pressMnemonics(settings);
    // Pressing the organization's row would open it and set this value, so an empty value shows
    // that the list is still where it was.
    EXPECT_FALSE(administration->openedWorkspaceID().has_value()) << "Alt with a letter of a name opened an organization";
    // Hidden so that the walks and clicks that follow meet only the main window, as walkButtons
    // skips windows that are not visible.
    settings->hide();

    // The workshop's speakers: "Show speaker statements" from a row's menu puts the speaker in the
    // find bar's filter.
    openTranscript(59);
    TranscriptFindBar *findBar = accountView()->readerColumn()->findBar();
    for (const QString &speaker : {ampersandNames()[1], ampersandNames()[2]}) {
        SCOPED_TRACE(speaker.toStdString());
        TranscriptNativeRow *row = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (TranscriptNativeRow *candidate : accountView()->findChildren<TranscriptNativeRow *>())
                if (!row && candidate->isVisible() && candidate->speaker() == speaker && !candidate->visibleRegion().isEmpty())
                    row = candidate;
            return row != nullptr;
        }, 10s)) << "no row of the speaker on screen";
        ASSERT_TRUE(clickOpeningMenu(row, [](QMenu *menu) { clickAction(menu, QStringLiteral("Show speaker statements")); },
                                     Qt::RightButton));
        ASSERT_TRUE(waitUntil([&] { return findBar->isVisible() && findBar->speakerButton()->isVisible(); }));
        // Compared for equality, so the filter button must show the whole name with nothing added
        // and nothing shortened.
        EXPECT_EQ(withoutMnemonics(findBar->speakerButton()->text()), speaker);
        walkButtons(QStringLiteral("find bar"));
        saveWindow(window(), nullptr, QStringLiteral("outside-text-find-speaker"));
        pressMnemonics(window());
        EXPECT_TRUE(findBar->speakerButton()->isVisible()) << "Alt with a letter of the name cleared the filter";
        // Clicking the button clears the filter. Waiting until it hides keeps the next speaker's
        // wait from passing on the button left by this one.
        clickInWindow(findBar->speakerButton());
        ASSERT_TRUE(waitUntil([&] { return !findBar->speakerButton()->isVisible(); }));
    }

    for (const QString &fault : std::as_const(faults))
        ADD_FAILURE() << fault.toStdString();
    for (const QString &name : ampersandNames())
        EXPECT_TRUE(seen.contains(name)) << "never shown as written: " << name.toStdString();
}

TEST_F(OutsideTextJourneyTest, TheCalendarTitlesTheWindowKeepsTitlesToTwoLinesAndShortensEMailsInTheMiddle)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    // Taken before the calendar opens, to check later that leaving it gives the window exactly
    // this title again.
    const QString before = window()->windowTitle();
    ASSERT_TRUE(waitUntil([&] { return !calendarButton()->upcomingEvents().isEmpty(); }, 20s));
    // Narrow, so that titles and e-mails meet their limits.
    window()->resize(window()->minimumWidth(), window()->height());
    for (const auto scheme : {ColorScheme::Dark, ColorScheme::Light}) {
        Theme::shared().appearance().setColorScheme(scheme);
        CalendarView *agenda = openCalendar();
        ASSERT_TRUE(agenda);
        EXPECT_EQ(window()->windowTitle(), QStringLiteral("Calendar"));
        // Every day's card, built as it scrolls into view.
        QScrollBar *scroll = agenda->panel()->scrollArea()->verticalScrollBar();
        for (int turn = 0; turn < 5; ++turn) {
            // Building cards makes the content longer, so the maximum grows and one jump does not
            // reach the end. Each turn goes to the new maximum and lets the next cards be built.
            scroll->setValue(scroll->maximum());
            processEventsFor(200ms);
        }
        int shortened = 0;
        for (CalendarAgendaEventRow *row : agenda->panel()->rows()) {
            SCOPED_TRACE(row->event().title.toStdString());
            auto *title = qobject_cast<CalendarElidedLabel *>(row->titleLabel());
            ASSERT_TRUE(title);
            // The label puts its own line breaks into its text, so at most one newline means at
            // most two lines.
            EXPECT_LE(title->text().count(u'\n'), 1) << title->text().toStdString();
            // The height is held to two lines plus 4 pixels of slack: with a line spacing of 18,
            // at most 40. This catches a label that keeps room for lines it does not show.
            EXPECT_LE(title->height(), 2 * title->fontMetrics().lineSpacing() + 4);
            if (row->event().id == QStringLiteral("demo-event-customer")) {
                // This meeting must use both lines. Otherwise a label that cut each title to one
                // line would pass the limits above.
                EXPECT_EQ(title->text().count(u'\n'), 1) << "the long title takes its two lines";
            }
            // The line break is turned back into a space before comparing, so a title merely
            // wrapped onto two lines does not count as shortened. Only one that lost text must end
            // in an ellipsis.
            if (QString(title->text()).replace(u'\n', u' ').simplified() != row->event().title.simplified()) {
                EXPECT_TRUE(title->text().endsWith(QStringLiteral("\u2026"))) << title->text().toStdString();
                ++shortened;
            }
            auto *email = qobject_cast<CalendarElidedLabel *>(row->accountLabel());
            ASSERT_TRUE(email) << "two calendars' meetings: every row names its account";
            const QString whole = email->wholeText();
            if (email->text() != whole) {
                const QStringList ends = email->text().split(QStringLiteral("\u2026"));
                ASSERT_EQ(ends.size(), 2) << email->text().toStdString();
                EXPECT_TRUE(whole.startsWith(ends[0]) && whole.endsWith(ends[1]) && !ends[0].isEmpty() && !ends[1].isEmpty())
                    << "shortened in the middle: " << email->text().toStdString();
                ++shortened;
            }
            // Holds for unshortened addresses too, so one that is too wide but was left whole is
            // caught here.
            EXPECT_LE(email->fontMetrics().horizontalAdvance(email->text()), email->contentsRect().width());
        }
        // Titles and e-mails share this count. It makes sure that the window was narrow enough for
        // something to be cut, as the checks on shortened text are skipped for text that fits.
        EXPECT_GE(shortened, 2) << "the long title and the long e-mail meet their limits";
        saveWindow(window(), nullptr, QStringLiteral("calendar-agenda-narrow"));
        // Another screen gives the window its own title back.
        accountView()->controller()->state().setSidebarSelection(SidebarSelection{SidebarSelection::Kind::AllTranscripts, {}});
        // The calendar must be gone before the title is compared and before the next turn opens it
        // again in the other scheme.
        ASSERT_TRUE(waitUntil([&] { return !accountView()->calendarScreen(); }));
        EXPECT_EQ(window()->windowTitle(), before);
    }
}

TEST_F(OutsideTextJourneyTest, ReturnInTheMeetingDetailClosesItAndNeverStartsARecording)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    CalendarView *agenda = openCalendar();
    ASSERT_TRUE(agenda);
    CalendarAgendaEventRow *now = nullptr;
    for (CalendarAgendaEventRow *row : agenda->panel()->rows())
        if (row->event().id == QStringLiteral("demo-event-now"))
            now = row;
    ASSERT_TRUE(now);
    ASSERT_TRUE(waitUntil([&] { return now->openButton()->isVisible(); }));
    RecordingViewModel &recording = app->recordingModel();
    // Return with the focus on each control of the sheet in turn, the record button included.
    for (int step = 0;; ++step) {
        // The sheet is opened anew for each step, as the previous one was closed. The list of
        // buttons is rebuilt with it, because the old pointers belong to the old sheet.
        clickInWindow(now->openButton());
        CalendarEventDetail *detail = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (detail = agenda->detailSheet()) && detail->isVisible(); }));
        ASSERT_TRUE(detail->startRecordingButton());
        auto *start = qobject_cast<QPushButton *>(detail->startRecordingButton());
        // A push button in a QDialog is autoDefault unless that is switched off, and Return then
        // clicks it when it has the focus. Both flags must be off on the record button.
        EXPECT_FALSE(start->isDefault() || start->autoDefault()) << "Return would start a recording";
        QList<QPushButton *> buttons;
        for (QPushButton *button : detail->findChildren<QPushButton *>())
            if (button->isVisible() && button->focusPolicy() != Qt::NoFocus)
                buttons << button;
        // Ends the loop once each focusable button has had its turn. With three buttons, steps 0
        // to 2 press Return, and step 3 only opens the sheet, finds no fourth button and closes
        // it.
        if (step >= buttons.size()) {
            detail->reject();
            break;
        }
        // The sheet holds the keyboard as it does for a user: active, with the button focused.
        detail->activateWindow();
        // Focus counts only in the active window, so without this the wait for the focused button
        // could not succeed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(detail));
        buttons[step]->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == buttons[step]; }));
        QTest::keyClick(buttons[step], Qt::Key_Return);
        // Starting a recording may take a moment, so the check waits a little to notice one that
        // Return set off.
        processEventsFor(300ms);
        EXPECT_FALSE(recording.isSessionActive()) << "Return on " << buttons[step]->text().toStdString();
        // Return may have closed the sheet already, so it is looked up again instead of using
        // `detail`, which may no longer be valid.
        if (agenda->detailSheet())
            agenda->detailSheet()->reject();
        ASSERT_TRUE(waitUntil([&] { return !agenda->detailSheet(); }));
    }
    // Checked once more after the last sheet is closed, in case a recording began later than the
    // wait inside the loop.
    EXPECT_FALSE(recording.isSessionActive());
}

} // namespace

#include "outsidetextjourney_test.moc"
