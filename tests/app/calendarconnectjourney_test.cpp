// Connecting a calendar through the whole application against the demo stand-in: the settings
// window's Calendar pane, the browser step played by a plain HTTP client that answers the
// stand-in's consent page, and the link back through the single-instance socket; then the
// connection sheet over the main window. Under a real X server, in light and dark.

#include "appjourney.h"
#include "calendar/calendarconnectionsheet.h"
#include "calendar/calendaragendapanel.h"
#include "calendar/calendarconnectionview.h"
#include "calendar/calendarelidedlabel.h"
#include "calendar/calendartoolbarbutton.h"
#include "calendar/calendartoolbarpopover.h"
#include "calendar/calendarview.h"
#include "core/notificationhub.h"
#include "core/preferences.h"
#include "platform/singleinstance/singleinstance.h"
#include "screenshotfolder.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "standin/democalendarconnections.h"
#include "standin/demohostilenames.h"
#include "ui/design/theme.h"
#include "window/accountview.h"
#include "window/accountwindowtoolbar.h"
#include "windowclick.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

/// Plays the browser of the consent step: opens the page, chooses "Allow", and hands the
/// application link it is sent on to a second launch, which forwards it to the running instance.
class ConsentBrowser : public QObject {
    Q_OBJECT
public:
    // `instanceSocket` must be the path the fixture's instance listens on, or the forwarded link
    // reaches nobody.
    explicit ConsentBrowser(QString instanceSocket)
        : m_instanceSocket(std::move(instanceSocket))
    {
    }

    QList<QUrl> opened;
    // Stays empty until the consent answer has come back, so a test can wait on it to know that
    // the browser's part is over.
    QString forwardedLink;

public Q_SLOTS:
    // Returns at once; the rest runs in two chained replies. The page's reply yields the state
    // value, which is posted back with the choice, and that post's reply carries the application
    // link in its Location header.
    void open(const QUrl &address)
    {
        opened.append(address);
        QNetworkReply *page = m_network.get(QNetworkRequest(address));
        // `page` and `address` are captured by value because open() has returned by then. With
        // `this` as context, the callback is dropped if the browser object is destroyed first.
        connect(page, &QNetworkReply::finished, this, [this, page, address] {
            // The reply is still emitting its signal, so it is released later rather than deleted
            // here.
            page->deleteLater();
            const QString html = QString::fromUtf8(page->readAll());
            // A page without the state field is not answered: `forwardedLink` stays empty and the
            // waiting test fails on its timeout.
            const auto state = QRegularExpression(QStringLiteral("name=\"state\" value=\"([^\"]+)\"")).match(html);
            if (!state.hasMatch())
                return;
            // Resolving an absolute path keeps the scheme, host and port of the opened page and
            // drops its path and query.
            QNetworkRequest answer(address.resolved(QUrl(QStringLiteral("/calendar/consent"))));
            answer.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
            // The redirect leads to a quendel: link, which the network manager cannot load.
            // Handling it manually leaves the redirect reply as it is, so its Location header can
            // be read.
            answer.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            // Percent-encoding keeps characters such as "+" or "&" in the state from being read as
            // form syntax.
            QNetworkReply *allowed = m_network.post(
                answer, "state=" + QUrl::toPercentEncoding(state.captured(1)) + "&choice=allow");
            connect(allowed, &QNetworkReply::finished, this, [this, allowed] {
                allowed->deleteLater();
                forwardedLink = QString::fromUtf8(allowed->rawHeader("Location"));
                // This object never listens; it only connects to the same socket, as a second
                // process would. The fixture's instance then emits activationRequested, which is
                // connected to the application.
                SingleInstance secondLaunch(m_instanceSocket);
                secondLaunch.forwardToRunningInstance({forwardedLink});
            });
        });
    }

private:
    QString m_instanceSocket;
    QNetworkAccessManager m_network;
};

QString schemeName(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

void saveShot(QWidget *window, const QString &name, ColorScheme scheme)
{
    // Lets a scheme change and pending layouts reach the widgets. grab() then renders the widget
    // itself, so windows lying over it do not show.
    processEventsFor(300ms);
    const QString path = screenshotFolder() + QStringLiteral("/%1-%2.png").arg(name, schemeName(scheme));
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
}

class CalendarConnectJourneyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As main() does: the screenshots show the look users see.
        Theme::shared().applyToApplication();
        // The order matters: the server's address includes the port it listens on,
        // pointApplicationAt() copies that address into the environment, and the application is
        // built only after that.
        ASSERT_TRUE(server.listen());
        pointApplicationAt(server);
        ASSERT_TRUE(instance.listen());
        app = std::make_unique<QuendelApp>();
        // As main() does: a second launch's addresses reach the running application.
        QObject::connect(&instance, &SingleInstance::activationRequested, app.get(), &QuendelApp::handleActivation);
        // The hub is shared by the whole process, so the connection is tied to `hubWatcher` and
        // ends with the fixture instead of reaching a destroyed counter.
        QObject::connect(&NotificationHub::instance(), &NotificationHub::notified, &hubWatcher, [this](const QString &name) {
            if (name == Notifications::calendarConnectionChanged)
                ++changes;
        });
        app->showMainWindow();
        ASSERT_TRUE(signIn(*app, signInBrowser));
    }

    // Also runs after a failed assertion, so it withdraws a handler that a test left behind. The
    // settings window belongs to a shared controller and the theme is shared too, so both are put
    // back for the next test.
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        if (SettingsWindow *settings = SettingsWindowController::shared().window())
            settings->close();
        app.reset();
        Theme::shared().appearance().setColorScheme(ColorScheme::Light);
        processEventsFor(50ms);
    }

    /// The settings window on its Calendar pane, its connections loaded.
    CalendarConnectionView *openCalendarPane()
    {
        // Stored before the window is shown, so that it opens on this pane.
        Preferences::shared().setValue(QuendelSettingsView::selectedPaneKey, QStringLiteral("calendar"));
        SettingsWindowController::shared().show();
        SettingsWindow *settings = SettingsWindowController::shared().window();
        EXPECT_TRUE(settings && QTest::qWaitForWindowExposed(settings));
        CalendarConnectionView *view = nullptr;
        // The view is looked up again on each round because it may not exist yet. After a timeout
        // the last result is returned, possibly null, so callers assert on it.
        EXPECT_TRUE(waitUntil([&] {
            view = settings ? settings->findChild<CalendarConnectionView *>() : nullptr;
            return view && view->isVisible() && !view->isLoading() && view->connection().has_value();
        }));
        return view;
    }

    /// The connection sheet opened the user's way: the toolbar's calendar button, "Open Calendar",
    /// then the agenda's "Calendars".
    QPointer<QDialog> openConnectionSheetFromTheAgenda()
    {
        auto *view = app->mainWindow()->findChild<AccountView *>();
        if (!view || !openCalendarFromToolbar(*view))
            return nullptr;
        CalendarView *agenda = nullptr;
        // The screen may exist before its events have loaded; the settings button is clicked only
        // once loading is over.
        if (!waitUntil([&] { return (agenda = view->calendarScreen()) && agenda->isVisible() && !agenda->isLoading(); }))
            return nullptr;
        clickInWindow(agenda->panel()->settingsButton());
        return agenda->connectionSheet();
    }

    static QStringList shownAccounts(const CalendarConnectionView &view)
    {
        QStringList names;
        // The cast is dereferenced unchecked, so every row's name has to be a CalendarElidedLabel.
        // Its whole text is compared, not what fits the row's width.
        for (const auto &row : view.panel()->accountRows())
            names << qobject_cast<const CalendarElidedLabel *>(row.name)->wholeText();
        return names;
    }

    standin::StandinServer server;
    // Declared before `instance`, whose initialiser takes its socket path from this folder.
    // Members are destroyed in reverse order, so the folder also outlasts the socket.
    QTemporaryDir folder;
    SingleInstance instance{folder.filePath(QStringLiteral("instance"))};
    BrowserHandler signInBrowser;
    QObject hubWatcher;
    // Counts calendarConnectionChanged notifications since SetUp(): one is expected after a
    // connection, none after a cancelled one.
    int changes = 0;
    std::unique_ptr<QuendelApp> app;
};

TEST_F(CalendarConnectJourneyTest, TheSettingsCalendarPaneConnectsThroughTheBrowserAndTheApplicationLink)
{
    CalendarConnectionView *view = openCalendarPane();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->panel()->isEmbedded());
    // The accounts before connecting; the new one must come after these two, in this order.
    const QStringList demoAccounts{QStringLiteral("demo@example.invalid"),
                                   QString::fromUtf8(standin::hostileCalendarAccountName)};
    EXPECT_EQ(shownAccounts(*view), demoAccounts);
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        saveShot(SettingsWindowController::shared().window(), QStringLiteral("calendar-settings-pane"), scheme);
    }

    // Takes over http addresses from here on. signIn() removed its own handler, so the consent
    // page goes to this browser alone.
    ConsentBrowser browser(folder.filePath(QStringLiteral("instance")));
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    clickInWindow(view->panel()->connectButton());
    ASSERT_TRUE(waitUntil([&] { return !browser.forwardedLink.isEmpty(); }));
    EXPECT_TRUE(browser.forwardedLink.startsWith(QStringLiteral("quendel://calendar/connected?state=")));
    // A forwarded link does not mean a finished connection: the application still has to handle it
    // and load the accounts, so the end of the busy state is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return !view->isBusy(); }, 20s));
    EXPECT_EQ(view->error(), std::nullopt);
    // One click must lead to exactly one connection request.
    EXPECT_EQ(server.requests("POST", "/v1/calendar/connections").size(), 1);
    EXPECT_EQ(shownAccounts(*view),
              demoAccounts + QStringList{QString::fromLatin1(standin::DemoCalendarConnections::connectedAccountEmail)});
    EXPECT_EQ(changes, 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

TEST_F(CalendarConnectJourneyTest, TheConnectionSheetOverTheMainWindow)
{
    // The second pass opens the sheet afresh, so each pass has to end with the first sheet gone
    // and the http handler withdrawn.
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        QPointer<QDialog> sheet = openConnectionSheetFromTheAgenda();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        EXPECT_TRUE(sheet->isModal());
        EXPECT_EQ(sheet->size(), QSize(560, 640));
        auto *view = sheet->findChild<CalendarConnectionView *>();
        // Loading and the connection are both checked, so the picture shows the accounts and not a
        // progress state.
        ASSERT_TRUE(waitUntil([&] { return !view->isLoading() && view->connection().has_value(); }));
        saveShot(sheet, QStringLiteral("calendar-connection-sheet"), scheme);

        // A browser that never comes back: the sheet waits, and Cancel ends the wait without a word.
        BrowserHandler idleBrowser;
        // This handler fetches the consent page but posts no answer, so no link comes back and the
        // wait row stays until it is cancelled.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &idleBrowser, "open");
        clickInWindow(view->panel()->connectButton());
        ASSERT_TRUE(waitUntil([&] { return view->panel()->browserWaitRow()->isVisible(); }));
        // While the browser is awaited the sheet cannot be finished with Done; Cancel in the wait
        // row is the way out used here.
        EXPECT_FALSE(view->panel()->doneButton()->isEnabled());
        saveShot(sheet, QStringLiteral("calendar-connection-sheet-waiting"), scheme);
        clickInWindow(view->panel()->browserWaitCancelButton());
        ASSERT_TRUE(waitUntil([&] { return !view->isBusy(); }));
        // `idleBrowser` lives for one pass only, so its handler is removed before the pass ends.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        EXPECT_EQ(idleBrowser.opened, 1);
        EXPECT_EQ(view->error(), std::nullopt);
        // The counter covers both passes, so a cancelled attempt in either would show here.
        EXPECT_EQ(changes, 0);

        QTest::keyClick(sheet, Qt::Key_Escape);
        // The QPointer turns null only when the dialog is destroyed, so this proves more than a
        // hidden sheet.
        ASSERT_TRUE(waitUntil([&] { return !sheet; }));
    }
}

} // namespace

#include "calendarconnectjourney_test.moc"
