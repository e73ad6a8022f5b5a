// The wheel over scrolled pages, through the running application against the stand-in's demo: over
// every combo box, spin box and slider of every settings pane and every administration page the
// wheel scrolls the page, changes no value and sends nothing; a focused combo box still takes it.

#include "workspaceadminjourney.h"

#include "app/quendelapp.h"
#include "billing/plansbillingmodel.h"
#include "collections/collectionsortingsettingsview.h"
#include "settings/plansbillingview.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingssidebar.h"
#include "settings/settingsviewmodel.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "testsupport.h"
#include "windowclick.h"
#include "windowwheel.h"
#include "workspaceadmin/workspaceadministrationview.h"
#include "workspaceadmin/workspaceadminpage.h"
#include "workspaceadmin/workspaceadminpageview.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

using namespace std::chrono_literals;

namespace quendel::test {
namespace {

/// A control whose value a wheel over it could turn.
bool turnsOnWheel(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || (qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget));
}

QString valueOf(const QWidget *control)
{
    if (auto *combo = qobject_cast<const QComboBox *>(control))
        return QString::number(combo->currentIndex()) + QLatin1Char(' ') + combo->currentText();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(control))
        return spin->text();
    return QString::number(qobject_cast<const QAbstractSlider *>(control)->value());
}

/// The vertical scroll bar of the page the control sits on.
QScrollBar *pageScrollBar(QWidget *control)
{
    for (QWidget *parent = control->parentWidget(); parent; parent = parent->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(parent))
            return area->verticalScrollBar();
    return nullptr;
}

class WheelJourney : public WorkspaceAdminJourney {
protected:
    /// Requests that could change something at the service.
    int changesSent()
    {
        int count = 0;
        for (const auto &request : server().requests())
            count += request.method != "GET" ? 1 : 0;
        return count;
    }

    QString lastChangeSent()
    {
        QString last;
        for (const auto &request : server().requests())
            if (request.method != "GET")
                last = QString::fromLatin1(request.method + ' ' + request.target + ' ' + request.body);
        return last;
    }

    /// Clicks the pane's row in the settings sidebar and waits until the pane has loaded.
    void visit(QuendelSettingsView *view, SettingsTab tab)
    {
        QListWidget *list = view->sidebar()->list();
        const QList<QListWidgetItem *> rows = list->findItems(settingstab::title(tab), Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << settingstab::rawValue(tab).toStdString();
        clickInWindow(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(rows.first()).center());
        ASSERT_TRUE(waitUntil([&] { return view->selectedTab() == tab && view->currentPane(); }));
        QWidget *pane = view->currentPane();
        if (auto *sorting = pane->findChild<CollectionSortingSettingsView *>()) {
            ASSERT_TRUE(waitUntil([&] { return sorting->response().has_value(); }));
        }
        if (auto *billing = qobject_cast<PlansBillingView *>(pane)) {
            ASSERT_TRUE(waitUntil([&] { return billing->model().hasSnapshot(); }));
        }
        processEventsFor(300ms);
    }

    /// Turns the wheel down and back up over each combo box, spin box and slider shown in `root`,
    /// each scrolled into view first; checks that the page moved instead, that no value changed and
    /// that nothing was sent. Returns how many controls it turned the wheel over.
    int wheelOverEveryControl(QWidget *root)
    {
        QList<QPointer<QWidget>> controls;
        QStringList before;
        for (QWidget *widget : root->findChildren<QWidget *>()) {
            if (turnsOnWheel(widget) && widget->isVisible() && widget->isEnabled()) {
                controls.append(widget);
                before.append(valueOf(widget));
            }
        }
        const int sent = changesSent();
        for (const QPointer<QWidget> &control : std::as_const(controls)) {
            SCOPED_TRACE(std::string(control->metaObject()->className()) + " '" + control->objectName().toStdString()
                         + "' " + control->accessibleName().toStdString());
            scrollIntoView(control);
            processEventsFor(30ms);
            QScrollBar *page = pageScrollBar(control);
            if (!page) {
                ADD_FAILURE() << "not on a scrolled page";
                continue;
            }
            const int top = page->value();
            QWidget *hit = wheelInWindow(control, 1);
            EXPECT_TRUE(hit == control || control->isAncestorOf(hit)) << "the pointer is not over the control";
            if (top < page->maximum()) {
                EXPECT_GT(page->value(), top) << "the page did not scroll";
            }
            scrollIntoView(control);
            processEventsFor(30ms);
            wheelInWindow(control, -1);
            EXPECT_FALSE(control->hasFocus()) << "the wheel gave the control the focus";
        }
        // Long enough for a save that a changed value would start.
        processEventsFor(400ms);
        for (qsizetype index = 0; index < controls.size(); ++index) {
            if (controls[index]) {
                EXPECT_EQ(valueOf(controls[index]), before[index]) << controls[index]->metaObject()->className();
            }
        }
        EXPECT_EQ(changesSent(), sent) << "sent: " << lastChangeSent().toStdString();
        return int(controls.size());
    }
};

TEST_F(WheelJourney, TheWheelOverEverySettingsPaneScrollsItAndChangesNothing)
{
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    int turned = 0;
    for (SettingsTab tab : {SettingsTab::Account, SettingsTab::Preferences, SettingsTab::Region, SettingsTab::Connections,
                            SettingsTab::Calendar, SettingsTab::Billing}) {
        SCOPED_TRACE(settingstab::rawValue(tab).toStdString());
        ASSERT_NO_FATAL_FAILURE(visit(view, tab));
        const int here = wheelOverEveryControl(view->currentPane());
        if (tab == SettingsTab::Preferences) {
            EXPECT_GE(here, 2) << "the preferences' pickers were not found";
        }
        turned += here;
        EXPECT_FALSE(view->model().hasChanges()) << "the wheel edited the draft";
    }
    EXPECT_GE(turned, 2);
}

TEST_F(WheelJourney, TheWheelOverEveryAdministrationPageScrollsItAndChangesNothing)
{
    ASSERT_NE(openWorkspacesPane(), nullptr);
    int turned = 0;
    for (WorkspaceAdminPage page : workspaceadminpage::allPages()) {
        const QString name = workspaceadminpage::rawValue(page);
        SCOPED_TRACE(name.toStdString());
        ASSERT_NO_FATAL_FAILURE(openPage(demoResearchUuid, name));
        processEventsFor(300ms);
        turned += wheelOverEveryControl(m_pane->pageView());
    }
    EXPECT_GE(turned, 1) << "no administration page showed a picker";
}

TEST_F(WheelJourney, AFocusedComboBoxStillTakesTheWheel)
{
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(visit(view, SettingsTab::Preferences));
    QComboBox *picker = nullptr;
    for (QComboBox *combo : view->currentPane()->findChildren<QComboBox *>())
        if (!picker && combo->isVisible() && combo->isEnabled() && combo->currentIndex() + 1 < combo->count())
            picker = combo;
    ASSERT_NE(picker, nullptr);
    const int before = picker->currentIndex();
    // Focused by a click, its list put away with Escape, as a user does.
    scrollIntoView(picker);
    clickInWindow(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->view()->isVisible(); }));
    QTest::keyClick(picker->view(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !picker->view()->isVisible(); }));
    ASSERT_TRUE(picker->hasFocus());
    wheelInWindow(picker, 1);
    EXPECT_EQ(picker->currentIndex(), before + 1);
}

} // namespace
} // namespace quendel::test
