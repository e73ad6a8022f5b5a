// Workspace administration in the running application: the settings window's workspace pane,
// a workspace's detail and catalogue of pages, switching to a workspace, every page with one
// action each, and joining with an invitation link.

#include "workspaceadminjourney.h"

#include "app/quendelapp.h"
#include "session/workspacestore.h"
#include "testsupport.h"
#include "windowclick.h"
#include "recording/flow/recordingviewmodel.h"
#include "workspaceadmin/workspaceadministrationdetail.h"
#include "workspaceadmin/workspaceadminactionform.h"
#include "workspaceadmin/workspaceadministrationview.h"
#include "workspaceadmin/workspaceadminpagemodel.h"
#include "workspaceadmin/workspaceadminpageview.h"
#include "workspaceadmin/workspaceadminsheet.h"
#include "workspaceadmin/workspaceinvitationjoinview.h"
#include "standin/demoadministration.h"
#include "app/browserhandler.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace quendel::test {
namespace {

// The smallest rectangle of `area` holding every pixel of `image` that differs clearly from `background`.
QRect inkBounds(const QImage &image, const QRect &area, const QColor &background)
{
    // `area` and the returned rectangle are in logical coordinates, while pixelColor() takes
    // device pixels, so coordinates are multiplied on the way in and divided on the way out. At a
    // ratio of 2, logical row 20 is read as device rows 40 and 41, and both map back to 20.
    const qreal scale = image.devicePixelRatio();
    // Starts as a null rectangle. Uniting it with the first pixel found gives just that pixel, and
    // when no pixel differs it stays invalid, which the caller tests for with isValid().
    QRect bounds;
    // QRect's bottom() and right() are inclusive, hence <=. The extra tests against the image's
    // size stop the scan at its edge when `area` reaches beyond the picture.
    for (int y = int(area.top() * scale); y <= int(area.bottom() * scale) && y < image.height(); ++y)
        for (int x = int(area.left() * scale); x <= int(area.right() * scale) && x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The sum of the three channel differences runs from 0 to 765. A grey that is 40 off
            // in every channel gives 120 and still counts as background; 41 off gives 123 and
            // counts as ink.
            const int difference = qAbs(pixel.red() - background.red()) + qAbs(pixel.green() - background.green())
                + qAbs(pixel.blue() - background.blue());
            if (difference > 120)
                bounds |= QRect(int(x / scale), int(y / scale), 1, 1);
        }
    return bounds;
}

// The pages' names in the order the detail lists them. Comparing the result with a QStringList
// therefore checks the order as well as the set, and the same strings complete the
// "workspace-page-" widget names.
QStringList pageTitles(const WorkspaceAdministrationDetail *detail)
{
    QStringList titles;
    for (WorkspaceAdminPage page : detail->listedPages())
        titles.append(workspaceadminpage::rawValue(page));
    return titles;
}

} // namespace

TEST_F(WorkspaceAdminJourney, ManageWorkspacesListsTheWorkspacesAndOpensEachDetailWithItsPages)
{
    // Empties the request log, so that a workspace list fetched while the application was starting
    // cannot satisfy the check for the GET below.
    server().clearRequests();
    WorkspaceAdministrationView *pane = openWorkspacesPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(sawRequest("GET", "/v1/workspaces"));
    EXPECT_EQ(pane->title(), QStringLiteral("Workspaces"));
    for (const QString &uuid : {demoPersonalUuid, demoResearchUuid, demoHaldenUuid})
        EXPECT_NE(visibleWidget(QStringLiteral("workspace-") + uuid), nullptr) << uuid.toStdString();

    clickInPane(QStringLiteral("workspace-") + demoResearchUuid);
    ASSERT_NE(pane->detail(), nullptr);
    EXPECT_EQ(pane->title(), QStringLiteral("Tarnelo Research"));
    EXPECT_EQ(pageTitles(pane->detail()),
              QStringList({QStringLiteral("General"), QStringLiteral("People"), QStringLiteral("Automation"),
                           QStringLiteral("Collection Sharing"), QStringLiteral("Verified Domains"),
                           QStringLiteral("Audit History"), QStringLiteral("Trash"), QStringLiteral("Plan and Usage")}));
    for (const QString &title : pageTitles(pane->detail()))
        EXPECT_NE(visibleWidget(QStringLiteral("workspace-page-") + title), nullptr) << title.toStdString();

    // Switching makes it the current workspace everywhere: the library asks for it next.
    clickInPane(QStringLiteral("workspace-switch"));
    ASSERT_TRUE(waitUntil([&] { return app().workspaceStore().selectedWorkspaceID() == demoResearchUuid; }));
    // The switch button is looked for right after this wait and without one of its own:
    // "workspace-current" has to be on screen first, as the sign that the detail has followed the
    // store.
    EXPECT_TRUE(waitUntil([&] { return visibleWidget(QStringLiteral("workspace-current")) != nullptr; }));
    EXPECT_EQ(visibleWidget(QStringLiteral("workspace-switch")), nullptr);

    // Ctrl+[ goes back to the list; a member's organization lists five pages.
    QTest::keySequence(pane->window(), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    // The next click goes to a row of the list, so the list must be back first; an empty
    // openedWorkspaceID() tells that no detail is open any more.
    ASSERT_TRUE(waitUntil([&] { return !pane->openedWorkspaceID(); }));
    EXPECT_EQ(pane->title(), QStringLiteral("Workspaces"));
    clickInPane(QStringLiteral("workspace-") + demoHaldenUuid);
    ASSERT_NE(pane->detail(), nullptr);
    // Compared with the eight pages of the research workspace, a member does not get Verified
    // Domains, Audit History and Trash.
    EXPECT_EQ(pageTitles(pane->detail()),
              QStringList({QStringLiteral("General"), QStringLiteral("People"), QStringLiteral("Automation"),
                           QStringLiteral("Collection Sharing"), QStringLiteral("Plan and Usage")}));
    // The switch is offered again because the research workspace was made the current one above,
    // and this detail belongs to another workspace.
    EXPECT_NE(visibleWidget(QStringLiteral("workspace-switch")), nullptr);

    // The personal workspace has only its plan.
    QTest::keySequence(pane->window(), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    ASSERT_TRUE(waitUntil([&] { return !pane->openedWorkspaceID(); }));
    clickInPane(QStringLiteral("workspace-") + demoPersonalUuid);
    ASSERT_NE(pane->detail(), nullptr);
    EXPECT_EQ(pageTitles(pane->detail()), QStringList{QStringLiteral("Plan and Usage")});
}

// Takes pictures of the list and of two details that differ in their pages: the research workspace
// as its owner sees it, and the other organization as a member sees it.
TEST_F(WorkspaceAdminJourney, WorkspaceDetailScreenshots)
{
    WorkspaceAdministrationView *pane = openWorkspacesPane();
    ASSERT_NE(pane, nullptr);
    screenshotSettingsWindow(QStringLiteral("workspace-list"));
    clickInPane(QStringLiteral("workspace-") + demoResearchUuid);
    screenshotSettingsWindow(QStringLiteral("workspace-detail-owner"));
    QTest::keySequence(pane->window(), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    // Without this wait the click on the second workspace's row could come while the first one's
    // detail is still open.
    ASSERT_TRUE(waitUntil([&] { return !pane->openedWorkspaceID(); }));
    clickInPane(QStringLiteral("workspace-") + demoHaldenUuid);
    screenshotSettingsWindow(QStringLiteral("workspace-detail-member"));
}

} // namespace quendel::test

namespace quendel::test {
namespace {

// The path of the research workspace, with `rest` appended as it stands: it has to bring its own
// leading slash, and without it the result is the path of the workspace itself. Placeholders such
// as {member} are kept literally and go to the request lookup in that form.
QString researchPath(const char *rest = "")
{
    return QStringLiteral("/v1/workspaces/") + demoResearchUuid + QString::fromLatin1(rest);
}

} // namespace

// Every change goes the same way: click the action, fill the form, submit, then compare the
// recorded request. The steps build on one another. The member whose role is changed is the one
// removed at the end, so the removal has to stay last.
TEST_F(WorkspaceAdminJourney, GeneralAndPeopleChangesReachTheServiceThroughTheActionForm)
{
    ASSERT_NE(openWorkspacesPane(), nullptr);
    openPage(demoResearchUuid, QStringLiteral("General"));
    EXPECT_EQ(m_pane->title(), QStringLiteral("General"));

    clickInPane(QStringLiteral("workspace-action-rename-workspace"));
    ASSERT_NE(presentedForm(), nullptr);
    // Editors are looked up by field key, and the same key names the value in the JSON body that
    // is checked after submitting.
    auto *name = qobject_cast<QLineEdit *>(presentedForm()->editor(QStringLiteral("name")));
    // Selecting everything first makes the typed name replace the field's text; otherwise it would
    // be added to whatever the field already holds.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Tarnelo Labs"));
    submitPresentedForm();
    ASSERT_TRUE(sawRequest("PATCH", researchPath().toUtf8()));
    // The whole body is compared, so a field sent in addition to the name fails the test just as a
    // wrong name does.
    EXPECT_EQ(server().requests("PATCH", researchPath().toUtf8()).last().jsonBody(), nlohmann::json({{"name", "Tarnelo Labs"}}));
    EXPECT_EQ(server().requests("PATCH", researchPath().toUtf8()).last().header("X-Workspace-UUID"), demoResearchUuid.toUtf8());
    // The page's back button carries the workspace's name. It changes some time after the request
    // was sent, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return m_pane->backButton()->text() == QStringLiteral("Tarnelo Labs"); }));

    // Delete asks for the identifier; cancelled here.
    clickInPane(QStringLiteral("workspace-action-delete-organization"));
    ASSERT_NE(presentedForm(), nullptr);
    EXPECT_FALSE(presentedForm()->submitButton()->isEnabled());
    // Typed in upper case to show that the confirmation accepts the identifier in that form too.
    // The button is disabled before the typing and enabled after it, so the text alone unlocks it.
    QTest::keyClicks(presentedForm()->confirmationEdit(), demoResearchUuid.toUpper());
    EXPECT_TRUE(presentedForm()->submitButton()->isEnabled());
    clickInWindow(presentedForm()->cancelButton());
    // The form has to be gone before the request log is read: that nothing was deleted means
    // something only once cancelling is complete.
    ASSERT_TRUE(waitUntil([&] { return presentedForm() == nullptr; }));
    EXPECT_TRUE(server().requests("DELETE", researchPath().toUtf8()).isEmpty());

    openPage(demoResearchUuid, QStringLiteral("People"));
    clickInPane(QStringLiteral("workspace-action-invite-member"));
    QTest::keyClicks(qobject_cast<QLineEdit *>(presentedForm()->editor(QStringLiteral("email"))), QStringLiteral("new@example.invalid"));
    submitPresentedForm();
    ASSERT_TRUE(sawRequest("POST", researchPath("/invitations").toUtf8()));
    // Just the email was typed. The role in the body is what the form's picker held when it
    // opened, so this also pins "member" as the preset.
    EXPECT_EQ(server().requests("POST", researchPath("/invitations").toUtf8()).last().jsonBody(),
              nlohmann::json({{"email", "new@example.invalid"}, {"role", "member"}}));

    // A delivery failure closes the form and the reloaded list shows the invitation with Resend.
    clickInPane(QStringLiteral("workspace-action-invite-member"));
    QTest::keyClicks(qobject_cast<QLineEdit *>(presentedForm()->editor(QStringLiteral("email"))), QStringLiteral("bounce@example.invalid"));
    submitPresentedForm();
    // The label may not exist during the first rounds of the wait, so the pointer is tested before
    // its text is read.
    EXPECT_TRUE(waitUntil([&] {
        auto *error = visibleWidget(QStringLiteral("workspace-admin-error"));
        return error && qobject_cast<QLabel *>(error)->text().contains(QStringLiteral("email delivery failed"));
    }));

    // The member's identifier in the demo's data. It completes the names of that member's action
    // buttons and of the row.
    const QString noor = QStringLiteral("1a2b3c4d-0000-4000-8000-00000000000c");
    clickInPane(QStringLiteral("workspace-action-change-role-") + noor);
    // The choice is named by the value stored with the item, which is also what goes out as "role"
    // in the body below.
    pick(qobject_cast<QComboBox *>(presentedForm()->editor(QStringLiteral("role"))), QStringLiteral("admin"));
    submitPresentedForm();
    ASSERT_TRUE(sawRequest("PATCH", researchPath("/members/{member}").toUtf8()));
    EXPECT_EQ(server().requests("PATCH", researchPath("/members/{member}").toUtf8()).last().jsonBody(), nlohmann::json({{"role", "admin"}}));

    clickInPane(QStringLiteral("workspace-action-remove-member-") + noor);
    submitPresentedForm();
    ASSERT_TRUE(sawRequest("DELETE", researchPath("/members/{member}").toUtf8()));
    // The DELETE carries an empty JSON object, not an empty body. The bytes are compared directly,
    // so even a space between the braces would fail.
    EXPECT_EQ(server().requests("DELETE", researchPath("/members/{member}").toUtf8()).last().body, QByteArray("{}"));
    EXPECT_TRUE(waitUntil([&] { return visibleWidget(QStringLiteral("workspace-row-") + noor) == nullptr; }));
}

// The sheet's primary button is pressed twice: the first press looks the invitation up and brings
// the preview, the second accepts it.
TEST_F(WorkspaceAdminJourney, AnInvitationLinkJoinsAThirdOrganization)
{
    ASSERT_NE(openWorkspacesPane(), nullptr);
    clickInPane(QStringLiteral("workspace-join"));
    ASSERT_NE(m_pane->joinSheet(), nullptr);
    const QString link = QStringLiteral("https://") + server().baseUrl().authority() + QStringLiteral("/workspace-invitation/") + QString::fromLatin1(standin::demoInvitationWorkspace())
                         + QStringLiteral("#token=") + QString::fromLatin1(standin::demoInvitationToken());
    QTest::keyClicks(m_pane->joinSheet()->linkEdit(), link);
    clickInWindow(m_pane->joinSheet()->primaryButton());
    // The second press must not come before the preview is there, since until then the button
    // still belongs to the lookup.
    ASSERT_TRUE(waitUntil([&] { return m_pane->joinSheet()->preview().has_value(); }));
    clickInWindow(m_pane->joinSheet()->primaryButton());
    // The placeholder leaves open which workspace was joined; the wait for the row with the
    // invitation's own workspace identifier settles that.
    EXPECT_TRUE(sawRequest("POST", "/v1/workspaces/{id}/invitations/accept"));
    EXPECT_TRUE(waitUntil([&] {
        return visibleWidget(QStringLiteral("workspace-") + QString::fromLatin1(standin::demoInvitationWorkspace())) != nullptr;
    }));
}

TEST_F(WorkspaceAdminJourney, EveryOtherPageOpensAndOneActionOnEachReachesTheService)
{
    ASSERT_NE(openWorkspacesPane(), nullptr);

    openPage(demoResearchUuid, QStringLiteral("Automation"));
    clickInPane(QStringLiteral("workspace-action-use-organization-defaults"));
    submitPresentedForm();
    ASSERT_TRUE(sawRequest("DELETE", researchPath("/member-overrides").toUtf8()));
    EXPECT_EQ(server().requests("DELETE", researchPath("/member-overrides").toUtf8()).last().body, QByteArray("{}"));

    openPage(demoResearchUuid, QStringLiteral("Collection Sharing"));
    // The part after "stop-sharing-" is the collection's identifier, as actions on a single entry
    // carry the entry's identifier at the end of their widget name.
    clickInPane(QStringLiteral("workspace-action-stop-sharing-c0a1b2c3-0000-4000-8000-000000000001"));
    submitPresentedForm();
    ASSERT_TRUE(sawRequest("PATCH", "/v1/collections/{id}/sharing"));
    const auto sharing = server().requests("PATCH", "/v1/collections/{id}/sharing").last();
    EXPECT_EQ(sharing.jsonBody(), nlohmann::json({{"organization_workspace_uuid", demoResearchUuid.toStdString()}, {"shared", false}}));
    // The organization is named in the body, while the header names the personal workspace. This
    // differs from the organization's own settings, where the header carries the organization, so
    // a common header for the whole page would fail here.
    EXPECT_EQ(sharing.header("X-Workspace-UUID"), demoPersonalUuid.toUtf8());

    openPage(demoResearchUuid, QStringLiteral("Verified Domains"));
    clickInPane(QStringLiteral("workspace-action-verify-dns-dom-00000002"));
    submitPresentedForm();
    ASSERT_TRUE(sawRequest("POST", researchPath("/domains/dom-00000002/verify").toUtf8()));
    // The action for automatic joining replaces nothing in the request log; its appearance shows
    // that the page itself has taken in the verified state of the domain.
    EXPECT_TRUE(waitUntil([&] { return visibleWidget(QStringLiteral("workspace-action-change-auto-join-dom-00000002")) != nullptr; }));

    openPage(demoResearchUuid, QStringLiteral("Audit History"));
    // Reads the log anew at each call, so the same lambda gives the count before the click, the
    // count during the wait and the latest request.
    const auto audits = [&] { return server().requests("GET", researchPath("/audit-events").toUtf8()); };
    // Counted before the click, so that requests made by opening the page are not taken for the
    // one that loads older events.
    const int before = int(audits().size());
    clickInPane(QStringLiteral("workspace-action-load-older-events"));
    ASSERT_TRUE(waitUntil([&] { return audits().size() == before + 1; }));
    // The cursor in the query shows that the request continues an earlier answer and does not
    // simply fetch the first events again.
    EXPECT_TRUE(audits().last().rawQuery.contains("cursor="));
    // That the request went out does not yet mean its answer was used, so the test also waits
    // until the model's event list has grown past 50 entries.
    EXPECT_TRUE(waitUntil([&] {
        return m_pane->pageView()->model()->value(QStringLiteral("audit")).lookup(QStringLiteral("events")).elements().size() > 50;
    }));

    openPage(demoResearchUuid, QStringLiteral("Trash"));
    clickInPane(QStringLiteral("workspace-action-restore-trash-0001"));
    submitPresentedForm();
    ASSERT_TRUE(sawRequest("POST", researchPath("/trash/restore").toUtf8()));
    EXPECT_EQ(server().requests("POST", researchPath("/trash/restore").toUtf8()).last().jsonBody(),
              nlohmann::json({{"resource_uuid", "trash-0001"}, {"resource_type", "transcript"}}));
    EXPECT_TRUE(waitUntil([&] { return visibleWidget(QStringLiteral("workspace-row-trash-0001")) == nullptr; }));

    openPage(demoResearchUuid, QStringLiteral("Plan and Usage"));
    // The web application's address is the stand-in's, port included.
    BrowserHandler &links = browser();
    // Signing in already went through the same browser handler, so the counter need not be zero
    // here. The test remembers it and waits for it to rise before reading the last address.
    const int opened = links.opened;
    clickInPane(QStringLiteral("workspace-action-manage-billing"));
    ASSERT_TRUE(waitUntil([&] { return links.opened > opened; }));
    EXPECT_EQ(links.addresses.last().host(), server().baseUrl().host());
    EXPECT_EQ(links.addresses.last().port(), server().baseUrl().port());
    EXPECT_EQ(links.addresses.last().path(), QStringLiteral("/settings"));
    // Taken together the parts make /settings?workspace_uuid=<identifier>#billing. QUrl keeps
    // query and fragment apart, so each is checked without its ? or #.
    EXPECT_EQ(links.addresses.last().fragment(), QStringLiteral("billing"));
    EXPECT_EQ(links.addresses.last().query(), QStringLiteral("workspace_uuid=") + demoResearchUuid);
}

TEST_F(WorkspaceAdminJourney, WorkspacePagesScreenshot)
{
    ASSERT_NE(openWorkspacesPane(), nullptr);
    for (const char *page : {"General", "People", "Automation", "Collection Sharing", "Verified Domains", "Audit History", "Trash",
                             "Plan and Usage"}) {
        openPage(demoResearchUuid, QString::fromLatin1(page));
        // Turns a page name into a picture name: "Collection Sharing" becomes
        // "workspace-page-collection-sharing".
        screenshotSettingsWindow(QStringLiteral("workspace-page-") + QString::fromLatin1(page).toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    }
    // The action form: a plain one with a picker, a destructive one with a typed confirmation.
    openPage(demoResearchUuid, QStringLiteral("People"));
    clickInPane(QStringLiteral("workspace-action-invite-member"));
    screenshotSettingsWindow(QStringLiteral("workspace-form-invite"));
    // The sheet's title keeps its margins in the picture, in either scheme: the first ink of its top
    // rows lies well inside the edge (the hairline of the edge itself left aside).
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        // The scheme is set before the picture is taken and before backgroundColor() is asked,
        // because inkBounds() needs both from the same scheme: against the other scheme's
        // background the whole sheet would count as ink.
        showScheme(scheme);
        const QImage sheet = presentedForm()->grab().toImage();
        // Above the sheet's content, which starts below the title's padding.
        const QRect ink = inkBounds(sheet, QRect(3, 3, sheet.width() / 2, 52), WorkspaceAdminSheet::backgroundColor());
        // An empty result has its left and top at 0, so without this check a missing title would
        // be reported as one that sits against the edge.
        ASSERT_TRUE(ink.isValid()) << "no title drawn";
        EXPECT_GE(ink.left(), 20) << "the title sits against the left edge";
        EXPECT_GE(ink.top(), 18) << "the title sits against the top edge";
    }
    // The loop ends with the dark scheme; passing no scheme takes that choice back before the
    // remaining pictures are made.
    showScheme(std::nullopt);
    clickInWindow(presentedForm()->cancelButton());
    ASSERT_TRUE(waitUntil([&] { return presentedForm() == nullptr; }));
    openPage(demoResearchUuid, QStringLiteral("General"));
    clickInPane(QStringLiteral("workspace-action-delete-organization"));
    screenshotSettingsWindow(QStringLiteral("workspace-form-delete"));
    clickInWindow(presentedForm()->cancelButton());
    ASSERT_TRUE(waitUntil([&] { return presentedForm() == nullptr; }));

    // The button for joining belongs to the workspace list, so the page opened last has to be left
    // first.
    backToTheList();
    clickInPane(QStringLiteral("workspace-join"));
    QTest::keyClicks(m_pane->joinSheet()->linkEdit(), QStringLiteral("https://") + server().baseUrl().authority() + QStringLiteral("/workspace-invitation/")
                                                          + QString::fromLatin1(standin::demoInvitationWorkspace()) + QStringLiteral("#token=")
                                                          + QString::fromLatin1(standin::demoInvitationToken()));
    clickInWindow(m_pane->joinSheet()->primaryButton());
    // The picture is meant to show the invitation's preview, which arrives some time after the
    // press.
    ASSERT_TRUE(waitUntil([&] { return m_pane->joinSheet()->preview().has_value(); }));
    screenshotSettingsWindow(QStringLiteral("workspace-join"));
}

TEST_F(WorkspaceAdminJourney, ARecordingLocksTheDestructiveActionsOfAnOpenPageAndTheInvitationSheetAtOnce)
{
    ASSERT_NE(openWorkspacesPane(), nullptr);
    RecordingViewModel &recording = app().recordingModel();
    // A failing ASSERT in the body returns early; the guard still closes the HUD then, before
    // TearDown() runs. After a passing run it calls closeHUD() once more on a session that has
    // already ended.
    const auto closeHUD = qScopeGuard([&] { recording.closeHUD(); });
    // A widget that is not on screen counts as not enabled, so a null pointer is never
    // dereferenced and the waits below simply go on until the widget shows.
    const auto enabled = [&](const QString &name) {
        QWidget *widget = visibleWidget(name);
        return widget && widget->isEnabled();
    };
    // Each open screen follows the lock in the turn it changes in, without a timer.
    const auto followsTheLock = [&](const QString &name) {
        // The control has to be enabled before the recording starts, otherwise finding it disabled
        // afterwards would say nothing about the lock. An ASSERT inside this lambda leaves just
        // the lambda; the test then goes on with the next screen.
        ASSERT_TRUE(waitUntil([&] { return enabled(name); })) << name.toStdString();
        recording.presentMeetingReady();
        ASSERT_TRUE(recording.isSessionActive());
        // A single pass over the pending events, on purpose not waitUntil(): a wait would also
        // accept a screen that catches up with the lock later.
        QCoreApplication::processEvents();
        EXPECT_FALSE(enabled(name)) << name.toStdString() << " stays enabled during the recording";
        recording.closeHUD();
        ASSERT_FALSE(recording.isSessionActive());
        QCoreApplication::processEvents();
        EXPECT_TRUE(enabled(name)) << name.toStdString() << " stays disabled after the recording";
    };

    openPage(demoResearchUuid, QStringLiteral("General"));
    followsTheLock(QStringLiteral("workspace-action-delete-organization"));
    openPage(demoResearchUuid, QStringLiteral("People"));
    followsTheLock(QStringLiteral("workspace-action-remove-member-1a2b3c4d-0000-4000-8000-00000000000c"));
    // Leaving is tried in the organization where the user is a member; the two actions before it
    // belong to the one the user owns.
    openPage(demoHaldenUuid, QStringLiteral("General"));
    followsTheLock(QStringLiteral("workspace-action-leave-organization"));

    backToTheList();
    clickInPane(QStringLiteral("workspace-join"));
    ASSERT_NE(m_pane->joinSheet(), nullptr);
    QTest::keyClicks(m_pane->joinSheet()->linkEdit(), QStringLiteral("https://") + server().baseUrl().authority() + QStringLiteral("/workspace-invitation/")
                                                          + QString::fromLatin1(standin::demoInvitationWorkspace()) + QStringLiteral("#token=")
                                                          + QString::fromLatin1(standin::demoInvitationToken()));
    // The sheet is checked twice because its button has two roles: here with a link typed in and
    // nothing looked up, and after the click with the preview loaded.
    followsTheLock(QStringLiteral("workspace-join-primary"));
    clickInWindow(m_pane->joinSheet()->primaryButton());
    // The preview alone is not enough: the sheet must also have stopped being busy, so that the
    // lock is what decides whether the button is enabled.
    ASSERT_TRUE(waitUntil([&] { return m_pane->joinSheet()->preview().has_value() && !m_pane->joinSheet()->isBusy(); }));
    followsTheLock(QStringLiteral("workspace-join-primary"));
}

TEST_F(WorkspaceAdminJourney, TransferAndLeaveReachTheServiceFromTheirForms)
{
    ASSERT_NE(openWorkspacesPane(), nullptr);

    // Transfer Ownership to a chosen member, with its own verb on the button.
    openPage(demoResearchUuid, QStringLiteral("General"));
    clickInPane(QStringLiteral("workspace-action-transfer-ownership"));
    ASSERT_NE(presentedForm(), nullptr);
    EXPECT_EQ(presentedForm()->submitButton()->text(), QStringLiteral("Transfer"));
    auto *owner = qobject_cast<QComboBox *>(presentedForm()->editor(QStringLiteral("new_owner_user_uuid")));
    ASSERT_NE(owner, nullptr);
    // The entry at index 1 is read next, so the picker needs at least two.
    ASSERT_GT(owner->count(), 1);
    // The new owner is taken from the picker and not written into the test, so the body is
    // compared with the very value that was chosen, whichever member the demo lists there.
    const QString newOwner = owner->itemData(1).toString();
    pick(owner, newOwner);
    submitPresentedForm();
    ASSERT_TRUE(sawRequest("POST", researchPath("/transfer-ownership").toUtf8()));
    EXPECT_EQ(server().requests("POST", researchPath("/transfer-ownership").toUtf8()).last().jsonBody(),
              nlohmann::json({{"new_owner_user_uuid", newOwner.toStdString()}}));

    // Leave Organization from a workspace the user is a member of: pressed, never the default.
    openPage(demoHaldenUuid, QStringLiteral("General"));
    clickInPane(QStringLiteral("workspace-action-leave-organization"));
    ASSERT_NE(presentedForm(), nullptr);
    // Enter presses a dialog's default button in Qt, so leaving must not be the default: it should
    // take a deliberate press.
    EXPECT_FALSE(presentedForm()->submitButton()->isDefault());
    submitPresentedForm();
    // Built by hand because researchPath() covers just the research workspace.
    const QString leave = QStringLiteral("/v1/workspaces/") + demoHaldenUuid + QStringLiteral("/leave");
    ASSERT_TRUE(sawRequest("POST", leave.toUtf8()));
    EXPECT_TRUE(waitUntil([&] { return visibleWidget(QStringLiteral("workspace-") + demoHaldenUuid) == nullptr; }));
}

TEST_F(WorkspaceAdminJourney, CreateOrganizationSendsTheNameAndRegionAndTheListShowsTheNewOrganization)
{
    ASSERT_NE(openWorkspacesPane(), nullptr);
    clickInPane(QStringLiteral("workspace-create-organization"));
    ASSERT_NE(presentedForm(), nullptr);
    // Nothing goes out before a name and a region are given.
    EXPECT_FALSE(presentedForm()->submitButton()->isEnabled());
    // Qt's buttons and menus read & as the mark of a shortcut letter and && as one plain &. A name
    // with both shows whether it reaches the service and the pane's title unaltered.
    const QString name = QStringLiteral("Nordlicht & Partners R&&D");
    QTest::keyClicks(qobject_cast<QLineEdit *>(presentedForm()->editor(QStringLiteral("name"))), name);
    // A name alone does not unlock the button; the region is still missing.
    EXPECT_FALSE(presentedForm()->submitButton()->isEnabled());
    pick(qobject_cast<QComboBox *>(presentedForm()->editor(QStringLiteral("data_region"))), QStringLiteral("eu"));
    submitPresentedForm();

    ASSERT_TRUE(sawRequest("POST", "/v1/workspaces"));
    const auto created = server().requests("POST", "/v1/workspaces");
    // Exactly one POST: a submission sent twice would create two organizations.
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created.last().jsonBody(), nlohmann::json({{"name", name.toStdString()}, {"data_region", "eu"}}));

    // The list is read again from the service: the new organization is listed under its name, and
    // the third organization reaches the limit, so creating another is off.
    QString uuid;
    // The identifier is given out by the service, so the test learns it from the store by looking
    // for the name. The lambda leaves it in `uuid`, which the row's widget name needs below.
    ASSERT_TRUE(waitUntil([&] {
        for (const QuendelWorkspace &workspace : app().workspaceStore().workspaces())
            if (workspace.name == name)
                uuid = workspace.uuid;
        return !uuid.isEmpty();
    }));
    EXPECT_TRUE(waitUntil([&] { return visibleWidget(QStringLiteral("workspace-") + uuid) != nullptr; }));
    EXPECT_TRUE(waitUntil([&] {
        QWidget *create = visibleWidget(QStringLiteral("workspace-create-organization"));
        return create && !create->isEnabled();
    }));
    clickInPane(QStringLiteral("workspace-") + uuid);
    EXPECT_TRUE(waitUntil([&] { return m_pane->title() == name; }));
}

// Works through two levels of settings in a fixed order: the organization's defaults first, then
// the member's overrides. The values in effect at the end come from both, so the second half
// relies on what the first one saved.
TEST_F(WorkspaceAdminJourney, TheAutomationEditFormsSendEverySettingAndThePageShowsWhatTheServiceKept)
{
    ASSERT_NE(openWorkspacesPane(), nullptr);
    openPage(demoResearchUuid, QStringLiteral("Automation"));
    // Looks for a visible label with exactly this text. The labels are searched again at each
    // call, so the lambda can be used in a wait while the page is being rebuilt.
    const auto shows = [&](const QString &text) {
        for (QLabel *label : m_pane->pageView()->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    };
    // Reads one value from the page's model: automation("defaults", "auto_summary") follows
    // automation, then defaults, then auto_summary. The levels used here are "defaults" and
    // "effective".
    const auto automation = [&](const char *level, const char *key) {
        return m_pane->pageView()->model()->value(QStringLiteral("automation")).lookup(QLatin1String(level)).lookup(QLatin1String(key));
    };
    // Asks for the presented form at each call, so the same lambda serves both forms. A form has
    // to be open when it is used.
    const auto picker = [&](const char *field) {
        return qobject_cast<QComboBox *>(presentedForm()->editor(QString::fromLatin1(field)));
    };
    // French must be absent at first, otherwise finding it after the change would prove nothing.
    EXPECT_FALSE(shows(QStringLiteral("French")));

    // The organization's defaults: every key goes out, the untouched ones as they were.
    clickInPane(QStringLiteral("workspace-action-edit-organization-defaults"));
    ASSERT_NE(presentedForm(), nullptr);
    pick(picker("translation_language"), QStringLiteral("fr"));
    // The on/off pickers hold marker strings, not booleans: "__on__" goes out as true, as the body
    // below shows for auto_sort_collections, and "__inherit__" goes out as null in the overrides.
    pick(picker("auto_sort_collections"), QStringLiteral("__on__"));
    pick(picker("auto_sort_review_mode"), QStringLiteral("always"));
    submitPresentedForm();
    const QByteArray defaultsPath = QByteArrayLiteral("/v1/workspaces/") + demoResearchUuid.toUtf8() + "/defaults";
    ASSERT_TRUE(sawRequest("PATCH", defaultsPath));
    const standin::RecordedRequest defaults = server().requests("PATCH", defaultsPath).last();
    // Three values were picked: fr, on and always. The other three, false, true and false, are
    // what the form showed when it opened. The order of the keys does not matter when JSON objects
    // are compared.
    EXPECT_EQ(defaults.jsonBody(), nlohmann::json({{"translation_language", "fr"},
                                                   {"auto_translate", false},
                                                   {"auto_summary", true},
                                                   {"auto_sort_collections", true},
                                                   {"auto_sort_allow_sharing", false},
                                                   {"auto_sort_review_mode", "always"}}));
    EXPECT_EQ(defaults.header("X-Workspace-UUID"), demoResearchUuid.toUtf8());
    // The page reloads what the service kept; French is now the organization's language.
    EXPECT_TRUE(waitUntil([&] { return automation("defaults", "translation_language").displayText() == QStringLiteral("fr"); }));
    EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("French")); }));

    // The member's overrides: what follows the organization goes out as null.
    clickInPane(QStringLiteral("workspace-action-edit-your-overrides"));
    ASSERT_NE(presentedForm(), nullptr);
    // The starting points make the picks below real changes: the summary goes from off to
    // inherited, so null has to replace false, and the translation goes from inherited to on.
    EXPECT_EQ(picker("auto_summary")->currentData().toString(), QStringLiteral("__off__"));
    EXPECT_EQ(picker("auto_translate")->currentData().toString(), QStringLiteral("__inherit__"));
    pick(picker("translation_language"), QStringLiteral("ja"));
    pick(picker("auto_translate"), QStringLiteral("__on__"));
    pick(picker("auto_summary"), QStringLiteral("__inherit__"));
    submitPresentedForm();
    const QByteArray overridesPath = QByteArrayLiteral("/v1/workspaces/") + demoResearchUuid.toUtf8() + "/member-overrides";
    ASSERT_TRUE(sawRequest("PATCH", overridesPath));
    // A setting that follows the organization is sent as an explicit null and not left out. That
    // holds for the summary, which was just reset, and for the three settings that were not
    // touched.
    EXPECT_EQ(server().requests("PATCH", overridesPath).last().jsonBody(),
              nlohmann::json({{"translation_language", "ja"},
                              {"auto_translate", true},
                              {"auto_summary", nullptr},
                              {"auto_sort_collections", nullptr},
                              {"auto_sort_allow_sharing", nullptr},
                              {"auto_sort_review_mode", nullptr}}));
    // In effect now: the member's Japanese and translation, the organization's summary and review mode.
    EXPECT_TRUE(waitUntil([&] {
        // The language is the member's ja over the organization's fr, and the translation the
        // member's true over false. The summary and auto_sort_review_mode are null in the
        // overrides, so the organization's true and "always" apply.
        return automation("effective", "translation_language").displayText() == QStringLiteral("ja")
            && automation("effective", "auto_translate").isTrue() && automation("effective", "auto_summary").isTrue()
            && automation("effective", "auto_sort_review_mode").displayText() == QStringLiteral("always");
    }));
    EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("Japanese")); }));
}

} // namespace quendel::test
