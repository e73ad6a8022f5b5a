// Administration sheets under a window manager (openbox) that places them late, as a busy one
// does: each sheet's list opens beside its control, where the sheet really is on the screen.

#include "workspaceadminjourney.h"

#include "app/quendelapp.h"
#include "realinput.h"
#include "testsupport.h"
#include "windowclick.h"
#include "windowmanager.h"
#include "workspaceadmin/workspaceadminactionform.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QTest>
#include <QPushButton>

namespace quendel::test {
namespace {

using namespace std::chrono_literals;

std::string printed(const QRect &rect)
{
    return std::to_string(rect.x()) + ',' + std::to_string(rect.y()) + ' ' + std::to_string(rect.width()) + 'x'
        + std::to_string(rect.height());
}

} // namespace

TEST_F(WorkspaceAdminJourney, UnderAWindowManagerThatPlacesSheetsLateTheirListsOpenBesideTheirControls)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X server (journey_window_manager)";
    WindowManager windowManager;
    ASSERT_TRUE(windowManager.isRunning()) << "openbox missing (scripts/setup installs it)";
    RealInput pointer;
    ASSERT_TRUE(pointer.isAvailable());
    // The window manager takes the window over first: a popover opened before it is active closes
    // again when the window is given the focus.
    mainWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow()));
    ASSERT_NE(openWorkspacesPane(), nullptr);
    const QString noor = QStringLiteral("1a2b3c4d-0000-4000-8000-00000000000c");
    struct Case {
        const char *sheet;
        const char *page;
        QString action;
        const char *field;
    };
    const Case cases[] = {
        {"Invite Member", "People", QStringLiteral("workspace-action-invite-member"), "role"},
        {"Change Role", "People", QStringLiteral("workspace-action-change-role-") + noor, "role"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.sheet);
        openPage(demoResearchUuid, QString::fromLatin1(test.page));
        // The window manager is busy while the sheet shows, and places it late.
        windowManager.busyWhile([&] { clickInPane(test.action); }, 800ms);
        QPointer<WorkspaceAdminActionForm> form = presentedForm();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(waitUntil([&] { return form->isVisible() && placedOnScreen(*form).width() > 0; }));
        processEventsFor(500ms);
        const QRect sheet = placedOnScreen(*form);
        auto *picker = qobject_cast<QComboBox *>(form->editor(QString::fromLatin1(test.field)));
        ASSERT_NE(picker, nullptr);
        // The user clicks the list's button where the sheet shows it.
        const QRect control(sheet.topLeft() + picker->mapTo(form, QPoint(0, 0)), picker->size());
        pointer.click(control.center());
        QAbstractItemView *list = picker->view();
        ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
        processEventsFor(100ms);
        const QRect opened = placedOnScreen(*list->window());
        EXPECT_TRUE(sheet.contains(opened.topLeft())) << "list " << printed(opened) << ", sheet " << printed(sheet);
        EXPECT_TRUE(opened.adjusted(-8, -8, 8, 8).intersects(control)) << "list " << printed(opened) << ", control " << printed(control);
        EXPECT_EQ(form->geometry().topLeft(), sheet.topLeft()) << "where the application believes the sheet";
        picker->hidePopup();
        clickInWindow(form->cancelButton());
        ASSERT_TRUE(waitUntil([&] { return form == nullptr || !form->isVisible(); }));
    }
}

} // namespace quendel::test
