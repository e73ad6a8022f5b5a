/*
 * Drives the workspace administration pane of the settings window for journey tests, through
 * clicks and key presses rather than direct calls. openWorkspacesPane comes first: it fills
 * m_pane, through which the later steps reach the pane, its open page and its forms. From there
 * openPage leads from the workspace list to one page, and the remaining helpers press, choose,
 * submit or photograph what is shown. An ASSERT that fails in a void helper ends that helper
 * alone, so a caller that must stop has to check for it.
 */
#include "workspaceadminjourney.h"

#include "screenshotfolder.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "testsupport.h"
#include "windowclick.h"
#include "workspaceadmin/workspaceadminactionform.h"
#include "workspaceadmin/workspaceadministrationview.h"
#include "workspaceadmin/workspaceadminpagemodel.h"
#include "workspaceadmin/workspaceadminpageview.h"

#include <QPushButton>
#include <QAbstractButton>
#include <QScrollArea>
#include "session/workspacestore.h"
#include "app/quendelapp.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QTest>

namespace quendel::test {

// The scheme and palette belong to the whole application and the settings entry is stored, so
// either would carry over into the next test.
void WorkspaceAdminJourney::TearDown()
{
    showScheme(std::nullopt);
    QSettings().remove(QuendelSettingsView::selectedPaneKey);
    ShellJourney::TearDown();
}

WorkspaceAdministrationView *WorkspaceAdminJourney::openWorkspacesPane()
{
    click(QStringLiteral("sidebarWorkspaceSwitcher"));
    click(QStringLiteral("manage-workspaces"));
    SettingsWindow *settings = nullptr;
    if (!waitUntil([&] { return (settings = SettingsWindowController::shared().window()) && settings->isVisible(); }))
        return nullptr;
    auto *view = qobject_cast<QuendelSettingsView *>(settings->content());
    if (!view || !waitUntil([&] {
            m_pane = qobject_cast<WorkspaceAdministrationView *>(view->currentPane());
            return m_pane && m_pane->isVisible();
        }))
        return nullptr;
    // The demo workspace's row shows that the list has been filled; until then openPage would have
    // no row to click.
    if (m_pane && !waitUntil([&] { return visibleWidget(QStringLiteral("workspace-") + demoResearchUuid) != nullptr; }))
        return nullptr;
    return m_pane;
}

void WorkspaceAdminJourney::clickInPane(const QString &name)
{
    // The pane settles after the last click (a rebuilt list, a page shown) before the next.
    processEventsFor(std::chrono::milliseconds(100));
    ASSERT_TRUE(waitUntil([&] { return visibleWidget(name) != nullptr; })) << "nothing named " << name.toStdString();
    // The name is looked up again at each turn, as a rebuilt list may have replaced the widget;
    // the pointer is taken only after both waits.
    ASSERT_TRUE(waitUntil([&] { return visibleWidget(name) && visibleWidget(name)->isEnabled(); }))
        << name.toStdString() << " stays disabled";
    QWidget *widget = visibleWidget(name);
    // Scrolled into view first, as a user would; a button below the fold is pressed from the keyboard.
    scrollIntoView(widget);
    if (!widget->visibleRegion().isEmpty()) {
        clickInWindow(widget);
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    }
}

void WorkspaceAdminJourney::scrollIntoView(QWidget *widget)
{
    // Goes on past the first scroll area, so that nested ones are scrolled too, the innermost
    // first.
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(parent))
            scroll->ensureWidgetVisible(widget);
}

// Starts from the list whatever is open, so tests can call it repeatedly for different pages.
void WorkspaceAdminJourney::openPage(const QString &uuid, const QString &page)
{
    ASSERT_NE(m_pane, nullptr);
    backToTheList();
    clickInPane(QStringLiteral("workspace-") + uuid);
    clickInPane(QStringLiteral("workspace-page-") + page);
    ASSERT_NE(m_pane->pageView(), nullptr);
    WorkspaceAdminPageModel *model = m_pane->pageView()->model();
    // Not loading is no proof that a reply has arrived, so the workspace entry must be there as
    // well.
    ASSERT_TRUE(waitUntil([&] { return !model->loading() && model->data().contains(QStringLiteral("workspace")); }));
    ASSERT_TRUE(waitUntil([&] { return !m_pane->pageView()->content().isEmpty(); }));
}

// A form of the open page goes before one of the pane itself; null when neither presents any.
WorkspaceAdminActionForm *WorkspaceAdminJourney::presentedForm() const
{
    if (!m_pane)
        return nullptr;
    if (m_pane->pageView() && m_pane->pageView()->presentedForm())
        return m_pane->pageView()->presentedForm();
    return m_pane->presentedForm();
}

void WorkspaceAdminJourney::submitPresentedForm()
{
    // The guarded pointer turns null if closing deletes the form, which the wait below counts as
    // closed. A form that stays open reports its error text.
    QPointer<WorkspaceAdminActionForm> form = presentedForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->submitButton()->isEnabled());
    clickInWindow(form->submitButton());
    ASSERT_TRUE(waitUntil([&] { return !form || !form->isVisible(); })) << (form ? form->errorText().toStdString() : "");
}

void WorkspaceAdminJourney::backToTheList()
{
    ASSERT_NE(m_pane, nullptr);
    // The limit of three steps makes a back button without effect end in a failed assertion, not
    // an endless loop.
    for (int step = 0; step < 3 && m_pane->openedWorkspaceID(); ++step) {
        ASSERT_TRUE(m_pane->backButton()->isVisible());
        clickInWindow(m_pane->backButton());
        processEventsFor(std::chrono::milliseconds(30));
    }
    ASSERT_FALSE(m_pane->openedWorkspaceID().has_value());
}

void WorkspaceAdminJourney::pick(QComboBox *picker, const QString &value)
{
    ASSERT_NE(picker, nullptr);
    // Looks up the item's data, not its visible text; an absent value gives -1.
    const int index = picker->findData(value);
    ASSERT_GE(index, 0) << value.toStdString();
    scrollIntoView(picker);
    ASSERT_NO_FATAL_FAILURE(clickToChoose(picker, index));
    EXPECT_EQ(picker->currentIndex(), index);
}

// Counts every matching request recorded so far, not just new ones: with two already made, waiting
// for another takes a count of 3.
bool WorkspaceAdminJourney::sawRequest(const QByteArray &method, const QByteArray &pattern, int count)
{
    return waitUntil([&] { return server().requests(method, pattern).size() >= count; });
}

void WorkspaceAdminJourney::screenshotSettingsWindow(const QString &name)
{
    SettingsWindow *settings = SettingsWindowController::shared().window();
    ASSERT_NE(settings, nullptr);
    // A sheet open over the window is photographed on its own as well.
    QWidget *sheet = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != settings && window->isModal())
            sheet = window;
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        showScheme(scheme);
        const QString suffix = scheme == ColorScheme::Light ? QStringLiteral("-light.png") : QStringLiteral("-dark.png");
        EXPECT_TRUE(settings->grab().save(screenshotFolder() + QStringLiteral("/") + name + suffix));
        if (sheet) {
            EXPECT_TRUE(sheet->grab().save(screenshotFolder() + QStringLiteral("/") + name + QStringLiteral("-sheet") + suffix));
        }
    }
    showScheme(std::nullopt);
}

void WorkspaceAdminJourney::showScheme(std::optional<ColorScheme> scheme)
{
    // The application's palette follows the scheme as the running application's does (its start
    // installs the theme, which these tests leave to the window's own colours otherwise).
    static const QPalette untouched = QApplication::palette();
    Theme::shared().appearance().setColorScheme(scheme);
    QApplication::setPalette(scheme ? Theme::qtPalette(*scheme) : untouched);
    processEventsFor(std::chrono::milliseconds(150));
}

} // namespace quendel::test
