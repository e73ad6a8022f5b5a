#pragma once

#include "standin/demoroutes.h"
#include "standin/standinserver.h"

#include "app/browserhandler.h"

#include <QKeySequence>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace quendel {

class AccountView;
class QuendelApp;
class QuendelSettingsView;

namespace test {

/// The application as a user meets it: the application object against the stand-in's demo, signed
/// in through the browser hand-off (a URL handler plays the browser), its main window on screen with
/// the account and the library loaded. Everything after that goes the user's way: clicks on named
/// widgets, menu actions and shortcuts.
class ShellJourney : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QuendelApp &app() { return *m_app; }
    standin::StandinServer &server() { return m_server; }
    BrowserHandler &browser() { return m_browser; }
    /// The demo's state the stand-in keeps (the account's settings …).
    const standin::DemoState &demo() const { return m_demo; }
    QWidget *mainWindow() const;
    /// The signed-in view (null once signed out).
    AccountView *accountView() const;

    /// The menu bar's menu titled `title` ("View"), opened with a click on its title; null when none.
    QMenu *menu(const QString &title) const;
    /// The menu bar's item `text` (without the shortcut) in the menu titled `menu` ("View"), as
    /// the menu shows it when opened.
    QAction *menuAction(const QString &menu, const QString &text) const;
    /// Chooses `text` in `menu` with a click on the open menu; fails the test when the item is
    /// missing or disabled.
    void choose(const QString &menu, const QString &text);
    /// Types `shortcut` into the main window.
    void press(const QKeySequence &shortcut);
    /// The visible widget named `name` in any window of the application (null when none).
    QWidget *visibleWidget(const QString &name) const;
    /// Clicks the middle of the visible widget named `name`; fails the test when there is none.
    void click(const QString &name);
    /// A visible top-level window whose object name is `name` (null when none).
    QWidget *visibleWindow(const QString &name) const;
    /// Ctrl+, in the main window, then the settings loaded; null when they do not come.
    QuendelSettingsView *openSettings();
    /// The settings window's content once it shows with the settings loaded; null when it does not.
    QuendelSettingsView *loadedSettings();
    /// Clicks the library's first transcript row and waits until its transcript can be shared.
    void openFirstTranscript();
    /// Quits the application object and starts a new one, which restores the stored session; returns
    /// once its window shows the library again.
    void restartApplication();

private:
    /// The item `text` of the menu `menu`, which it leaves open.
    QAction *findMenuAction(const QString &menu, const QString &text) const;
    /// Starts the application, signs in when it is not restored, and waits for the library.
    void startApplication();

    standin::StandinServer m_server;
    standin::DemoState m_demo;
    BrowserHandler m_browser;
    std::unique_ptr<QuendelApp> m_app;
};

} // namespace test
} // namespace quendel
