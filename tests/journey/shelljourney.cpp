#include "shelljourney.h"

#include "app/mainwindow.h"
#include "app/quendelapp.h"
#include "recording/flow/recordingviewmodel.h"
#include "session/authmanager.h"
#include "session/views/authrootview.h"
#include "session/views/loginview.h"
#include "session/workspacestore.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingsviewmodel.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "standin/demoroutes.h"
#include "testsupport.h"
#include "windowclick.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "ui/navigation/workspaceshellstate.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "ui/navigation/workspacenavigationlayout.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>

namespace quendel::test {

namespace {

QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

void ShellJourney::SetUp()
{
    ASSERT_TRUE(m_server.listen());
    m_demo = standin::installDemoRoutes(m_server);
    const QByteArray address = m_server.baseUrl().toString().toUtf8();
    for (const char *variable : {"QUENDEL_API_HOST", "QUENDEL_WEB_HOST", "QUENDEL_APP_HOST", "QUENDEL_AUDIO_HOST", "QUENDEL_CHAT_HOST"})
        qputenv(variable, address);
    // The stand-in's payment pages are the demo's checkout and billing portal.
    qputenv("QUENDEL_BILLING_LINK_HOSTS", "127.0.0.1:" + QByteArray::number(m_server.baseUrl().port()));
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    // Each journey starts in the personal workspace, whichever one an earlier journey chose.
    QSettings settings;
    for (const QString &key : settings.allKeys())
        if (key.startsWith(QLatin1String(WorkspaceStore::selectionKeyPrefix)) || key == QLatin1String(WorkspaceStore::legacySelectionKey))
            settings.remove(key);
    // And its main window opens at its first size with no export under way, whatever an earlier
    // journey left.
    settings.remove(QStringLiteral("mainWindow"));
    for (const QString &key : settings.allKeys())
        if (key.startsWith(QLatin1String("quendel.export.")))
            settings.remove(key);
    ASSERT_NO_FATAL_FAILURE(startApplication());
}

void ShellJourney::restartApplication()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != mainWindow())
            window->close();
    m_app.reset();
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(startApplication());
}

void ShellJourney::startApplication()
{
    m_app = std::make_unique<QuendelApp>();
    m_app->showMainWindow();
    AuthRootView *root = m_app->mainWindow()->rootView();
    ASSERT_TRUE(waitUntil([&] { return !root->isRestoring(); }));
    if (auto *login = qobject_cast<LoginView *>(root->currentScreen())) {
        clickInWindow(login->signInButton());
        ASSERT_TRUE(waitUntil([&] { return m_app->authManager().isAuthenticated(); }));
    }
    ASSERT_TRUE(waitUntil([&] { return accountView() && accountView()->controller(); }));
    AccountViewController &controller = *accountView()->controller();
    ASSERT_TRUE(waitUntil([&] {
        return controller.shellState().accountUser().has_value() && !controller.transcriptsModel().transcripts().isEmpty();
    }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_app->mainWindow()));
    // The main window fits its screen; the offscreen one is small, so the journeys give the window
    // the room of a desktop screen, as a user would by resizing it.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        m_app->mainWindow()->resize(MainWindow::defaultSize);
    // The journeys start from the two-column window (the sidebar beside the detail, no rail) where
    // the screen is wide enough for it.
    const QScreen *screen = m_app->mainWindow()->screen();
    if (!screen || screen->availableGeometry().width() >= WorkspaceNavigationLayout::compactWidthThreshold) {
        ASSERT_TRUE(waitUntil([&] { return !accountView()->navigation()->isCompact(); }))
            << "window width " << m_app->mainWindow()->width();
    }
    // The collections arrive on their own and take rows above the transcripts: a row is pressed
    // where it stays only once they are in.
    if (const auto *panel = accountView()->findChild<LibraryPanelView *>()) {
        const auto *rows = static_cast<const LibraryPanelModel *>(panel->model());
        ASSERT_TRUE(waitUntil([&] { return rows->rowOf(LibraryPanelItemKind::CollectionsProgress) < 0; }));
    }
    m_app->mainWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_app->mainWindow()));
}

void ShellJourney::openFirstTranscript()
{
    auto *rows = accountView()->findChild<LibraryPanelView *>();
    ASSERT_NE(rows, nullptr);
    auto *entries = static_cast<LibraryPanelModel *>(rows->model());
    // The list starts with section headings; the first transcript's row follows them. Collections
    // that arrive after the transcripts push their rows down, so the row is aimed at once both
    // lists are in.
    ASSERT_TRUE(waitUntil([&] {
        return entries->rowOf(LibraryPanelItemKind::CollectionsProgress) < 0
            && entries->rowOf(LibraryPanelItemKind::LoadingPlaceholder) < 0
            && entries->rowOf(LibraryPanelItemKind::TranscriptRow) >= 0;
    }, std::chrono::seconds(30)));
    const int transcriptRow = entries->rowOf(LibraryPanelItemKind::TranscriptRow);
    const QString chosen = entries->transcriptAt(transcriptRow)->uuid;
    rows->scrollTo(entries->index(transcriptRow, 0));
    clickInWindow(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(entries->index(transcriptRow, 0)).center());
    TranscriptListViewModel &list = accountView()->controller()->transcriptsModel();
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<TranscriptSummary> &selected = list.selectedTranscriptSummary();
        return selected && selected->uuid == chosen;
    })) << "the click on the first transcript's row did not choose it";
    ASSERT_TRUE(waitUntil([&] {
        QWidget *share = visibleWidget(QStringLiteral("HeaderShareButton"));
        return list.selectedTranscriptDetail().has_value() && share && share->isEnabled();
    }, std::chrono::seconds(30)));
}

void ShellJourney::TearDown()
{
    // A journey that started a recording leaves nothing running.
    if (m_app && m_app->recordingModel().isSessionActive()) {
        // A recording still starting refuses to be cancelled.
        EXPECT_TRUE(waitUntil([&] { return !m_app->recordingModel().isBusy(); }, std::chrono::seconds(30)));
        await(m_app->recordingModel().cancel());
        EXPECT_TRUE(waitUntil([&] { return !m_app->recordingModel().isSessionActive(); }, std::chrono::seconds(30)));
    }
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != mainWindow())
            window->close();
    if (SettingsWindow *settings = SettingsWindowController::shared().window())
        settings->close();
    // The stored session goes with the test, so the next one starts signed out.
    if (m_app && m_app->authManager().isAuthenticated())
        m_app->authManager().signOut();
    m_app.reset();
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

QWidget *ShellJourney::mainWindow() const
{
    return m_app ? m_app->mainWindow() : nullptr;
}

AccountView *ShellJourney::accountView() const
{
    return mainWindow() ? qobject_cast<AccountView *>(m_app->mainWindow()->rootView()->currentScreen()) : nullptr;
}

QMenu *ShellJourney::menu(const QString &title) const
{
    QMenuBar *bar = m_app->mainWindow()->menuBar();
    for (QAction *item : bar->actions()) {
        if (!item->menu() || withoutMnemonic(item->text()) != title)
            continue;
        QMenu *opened = item->menu();
        // Opened the user's way: a click on its title in the menu bar, which also fills it.
        if (!opened->isVisible()) {
            clickInWindow(bar, Qt::LeftButton, {}, bar->actionGeometry(item).center());
            EXPECT_TRUE(waitUntil([&] { return opened->isVisible(); })) << title.toStdString() << " did not open";
        }
        return opened;
    }
    return nullptr;
}

QAction *ShellJourney::findMenuAction(const QString &title, const QString &text) const
{
    QMenu *found = menu(title);
    if (!found)
        return nullptr;
    for (QAction *item : found->actions())
        if (withoutMnemonic(item->text()).section(QLatin1Char('\t'), 0, 0) == text)
            return item;
    return nullptr;
}

QAction *ShellJourney::menuAction(const QString &title, const QString &text) const
{
    QAction *item = findMenuAction(title, text);
    // Read as it showed; the menu is closed again as a user would, with Escape.
    if (auto *opened = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        QTest::keyClick(opened, Qt::Key_Escape);
        // The menu bar keeps the keyboard after a menu closed by Escape; a second one returns it.
        QMenuBar *bar = m_app->mainWindow()->menuBar();
        if (QApplication::focusWidget() == bar)
            QTest::keyClick(bar, Qt::Key_Escape);
    }
    return item;
}

void ShellJourney::choose(const QString &menu, const QString &text)
{
    QAction *item = findMenuAction(menu, text);
    ASSERT_NE(item, nullptr) << "no item " << text.toStdString() << " in " << menu.toStdString();
    ASSERT_TRUE(item->isEnabled()) << text.toStdString() << " is disabled";
    QMenu *opened = this->menu(menu);
    clickInWindow(opened, Qt::LeftButton, {}, opened->actionGeometry(item).center());
}

void ShellJourney::press(const QKeySequence &shortcut)
{
    QTest::keySequence(m_app->mainWindow(), shortcut);
}

QWidget *ShellJourney::visibleWidget(const QString &name) const
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (window->objectName() == name)
            return window;
        for (QWidget *widget : window->findChildren<QWidget *>(name))
            if (widget->isVisible())
                return widget;
    }
    return nullptr;
}

void ShellJourney::click(const QString &name)
{
    // As a user does, it waits for the control to show and to take clicks: what the last click
    // opened shows a turn later, and a control waits for its data (the workspace switcher for the
    // list) before it is enabled.
    QWidget *widget = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (widget = visibleWidget(name)) != nullptr && widget->isEnabled(); }))
        << (widget ? "still disabled: " : "nothing named on screen: ") << name.toStdString();
    clickInWindow(widget);
}

QuendelSettingsView *ShellJourney::openSettings()
{
    press(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    return loadedSettings();
}

QuendelSettingsView *ShellJourney::loadedSettings()
{
    SettingsWindow *window = SettingsWindowController::shared().window();
    if (!window || !waitUntil([&] { return window->isVisible(); }))
        return nullptr;
    auto *view = qobject_cast<QuendelSettingsView *>(window->content());
    if (!view || !waitUntil([&] { return view->model().hasSettings() && view->currentPane(); }))
        return nullptr;
    return view;
}

QWidget *ShellJourney::visibleWindow(const QString &name) const
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == name)
            return window;
    return nullptr;
}

} // namespace quendel::test
