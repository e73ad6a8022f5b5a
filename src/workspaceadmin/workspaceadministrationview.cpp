/*
 * Keeps a three-level pane in a stacked widget: the workspace list, one workspace's detail, and
 * one administration page. The position is held in m_workspaceID and m_page; the open and back
 * methods change these and then call showState(), which builds or drops views to match and picks
 * the one on top. Store signals lead to rebuildList() or, for the lock alone, to
 * updateLockState(), and a workspace that leaves the store's list sends the pane back to the first
 * level. Creating and joining an organization run in dialogs over the pane, one of each kind at a
 * time.
 */
#include "workspaceadmin/workspaceadministrationview.h"

#include "core/localizedtext.h"
#include "session/workspacestore.h"
#include "ui/design/mnemonicsafe.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "api/apiclient.h"
#include "workspaceadmin/workspaceadminactionform.h"
#include "workspaceadmin/workspaceadminerror.h"
#include "workspaceadmin/workspaceadminpageview.h"
#include "workspaceadmin/workspaceinvitationjoinview.h"
#include "workspaceadmin/workspaceadministrationdetail.h"
#include "workspaceadmin/workspaceadminnavigationrow.h"
#include "workspaceadmin/workspaceadminpane.h"
#include "workspaceadmin/workspaceadminprimaryaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quendel {

namespace {

QString workspacesTitle()
{
    return localizedEnglishText("Workspaces");
}

// Creating an organization: refused while recording, sent without a workspace header, then the
// list is refreshed so the new organization shows.
QCoro::Task<void> submitPaneAction(APIClient &apiClient, QPointer<WorkspaceStore> store, WorkspaceAdminAction action,
                                   WorkspaceAdminBody body)
{
    // The create button is disabled while the lock holds, but a recording can start with the form
    // already open, so the lock is read again at submission.
    if (!store || store->selectionLocked())
        throw WorkspaceAdminError::recording();
    // An exception from the request leaves the coroutine at the co_await, so the refresh is
    // skipped and the form awaiting this task receives the error.
    auto task = apiClient.request<WorkspaceAdminJSON>(workspaceAdminRequest(action.method, action.path, body));
    co_await std::move(task);
    // The store can be destroyed while the request is under way, which turns the QPointer null.
    // The request has succeeded by then, so the task ends normally without a refresh.
    if (!store)
        co_return;
    auto refresh = store->refresh(true);
    co_await std::move(refresh);
}

} // namespace

WorkspaceAdministrationView::WorkspaceAdministrationView(APIClient &apiClient, WorkspaceStore &store, QWidget *parent)
    : QWidget(parent)
    , m_apiClient(apiClient)
    , m_store(store)
{
    setObjectName(QStringLiteral("workspace-administration"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(24, 24, 24, 8);
    headerLayout->setSpacing(10);
    m_back = new QPushButton(header);
    m_back->setObjectName(QStringLiteral("workspace-back"));
    m_back->setIcon(symbols::icon(QStringLiteral("chevron.left"), palette::workspacePrimaryTextColor));
    m_back->setFont(Theme::uiFont(12, QFont::Medium));
    m_back->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_back->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft).toString(QKeySequence::NativeText));
    connect(m_back, &QPushButton::clicked, this, &WorkspaceAdministrationView::goBack);
    // Ctrl+[ anywhere in the window while the pane shows and there is a step back to take.
    auto *backShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), this);
    backShortcut->setContext(Qt::WindowShortcut);
    connect(backShortcut, &QShortcut::activated, this, [this] {
        if (m_workspaceID)
            goBack();
    });
    headerLayout->addWidget(m_back, 0, Qt::AlignLeft);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("workspace-title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::uiFont(24, QFont::DemiBold));
    m_title->setWordWrap(true);
    // Room for two wrapped lines plus 4 pixels. The height is measured from the label's own font,
    // so setFont has to come first.
    m_title->setMaximumHeight(QFontMetrics(m_title->font()).lineSpacing() * 2 + 4);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    headerLayout->addWidget(m_title);
    m_subtitle = makeWorkspaceAdminCaption(localizedEnglishText("Manage your personal workspace and organizations."), header);
    m_subtitle->setFont(Theme::uiFont(13));
    headerLayout->addWidget(m_subtitle);
    layout->addWidget(header);

    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    m_list = new WorkspaceAdminPane(m_stack);
    m_list->setObjectName(QStringLiteral("workspace-list"));
    m_rows = m_list->addSection(localizedEnglishText("Your Workspaces"));
    // This label stays the last item of the section for good: rebuildList() inserts the rows in
    // front of it and stops clearing when one item is left.
    m_listLoading = new QLabel(localizedEnglishText("Loading…"));
    m_listLoading->setObjectName(QStringLiteral("workspace-list-loading"));
    m_rows->addWidget(m_listLoading);

    QVBoxLayout *organizations = m_list->addSection(localizedEnglishText("Organizations"));
    // Starts empty; rebuildList() fills in the count and the limit.
    m_countLabel = makeWorkspaceAdminCaption(QString());
    m_countLabel->setObjectName(QStringLiteral("workspace-organization-count"));
    organizations->addWidget(m_countLabel);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_create = new WorkspaceAdminPrimaryAction(localizedEnglishText("Create Organization"));
    m_create->setObjectName(QStringLiteral("workspace-create-organization"));
    m_create->setIcon(symbols::icon(QStringLiteral("plus"), QColor(Qt::white)));
    connect(m_create, &QPushButton::clicked, this, &WorkspaceAdministrationView::presentCreateOrganization);
    buttons->addWidget(m_create);
    m_join = new QPushButton(symbols::icon(QStringLiteral("link"), palette::workspacePrimaryTextColor),
                             localizedEnglishText("Join with Invitation Link"));
    m_join->setObjectName(QStringLiteral("workspace-join"));
    connect(m_join, &QPushButton::clicked, this, &WorkspaceAdministrationView::presentJoin);
    buttons->addWidget(m_join);
    buttons->addStretch(1);
    organizations->addLayout(buttons);
    m_limitNotice = makeWorkspaceAdminCaption(localizedEnglishText(
        "Leave an organization before creating or joining another. Owners must transfer ownership before leaving."));
    m_limitNotice->setObjectName(QStringLiteral("workspace-limit-notice"));
    organizations->addWidget(m_limitNotice);
    m_lockNotice = makeWorkspaceAdminCaption(WorkspaceAdminError::recording().text());
    m_lockNotice->setObjectName(QStringLiteral("workspace-recording-notice"));
    organizations->addWidget(m_lockNotice);

    m_listError = makeWorkspaceAdminErrorLabel(QString());
    m_list->addWidget(m_listError);
    m_refresh = new QPushButton(symbols::icon(QStringLiteral("arrow.clockwise"), palette::workspacePrimaryTextColor),
                                localizedEnglishText("Refresh"));
    m_refresh->setObjectName(QStringLiteral("workspace-refresh"));
    m_refresh->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The returned task is not awaited. The pane follows the refresh through the store signals
    // connected below, which also disable this button while the store is loading.
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_store.refresh(true); });
    m_list->addWidget(m_refresh);
    m_stack->addWidget(m_list);

    connect(&m_store, &WorkspaceStore::workspacesChanged, this, &WorkspaceAdministrationView::handleWorkspacesChanged);
    // One loop can take these signals because they share a signature. They leave the position
    // alone and redraw the rows, notices and header; workspacesChanged has its own slot because
    // the opened workspace may have to be closed as well.
    for (auto signal : {&WorkspaceStore::selectedWorkspaceIDChanged, &WorkspaceStore::isLoadingChanged,
                        &WorkspaceStore::errorMessageChanged, &WorkspaceStore::organizationMembershipCountChanged,
                        &WorkspaceStore::organizationMembershipLimitChanged, &WorkspaceStore::canCreateOrganizationChanged})
        connect(&m_store, signal, this, &WorkspaceAdministrationView::rebuildList);

    // The lock alters no row, so this goes past rebuildList() and only switches buttons and
    // notices.
    connect(&m_store, &WorkspaceStore::selectionLockedChanged, this, &WorkspaceAdministrationView::updateLockState);
    // Both calls use widgets made above, such as m_create, m_back and m_stack, so they have to
    // follow the whole setup.
    rebuildList();
    showState();
}

WorkspaceAdministrationView::~WorkspaceAdministrationView() = default;

// Null when no page is open, since showState() drops the page view as soon as m_page is unset.
WorkspaceAdminPageView *WorkspaceAdministrationView::pageView() const
{
    return qobject_cast<WorkspaceAdminPageView *>(m_pageView.data());
}

WorkspaceAdministrationDetail *WorkspaceAdministrationView::detail() const
{
    return m_detail;
}

WorkspaceAdminActionForm *WorkspaceAdministrationView::presentedForm() const
{
    return m_form;
}

WorkspaceInvitationJoinView *WorkspaceAdministrationView::joinSheet() const
{
    return m_joinSheet;
}

WorkspaceAdminAction WorkspaceAdministrationView::createOrganizationAction()
{
    WorkspaceAdminAction action;
    // These texts are set as plain strings, without the localizedEnglishText() call the pane's own
    // labels go through. The message is a key rather than a sentence.
    action.title = QStringLiteral("Create Organization");
    action.message = QStringLiteral("workspace.region.info");
    action.method = "POST";
    action.path = QStringLiteral("workspaces");
    action.destinationChanges = true;
    action.submitTitle = QStringLiteral("Create Organization");
    WorkspaceAdminField name;
    name.id = QStringLiteral("name");
    name.title = QStringLiteral("Workspace name");
    name.required = true;
    name.maxLength = 120;
    WorkspaceAdminField region;
    region.id = QStringLiteral("data_region");
    region.title = QStringLiteral("Storage region");
    region.required = true;
    // Each choice pairs the value with its title. The first is a prompt without a value, so a
    // region has to be picked on purpose; the values are "eu" and "us".
    region.choices = {{QString(), QStringLiteral("Choose a region")},
                      {QStringLiteral("eu"), QStringLiteral("European Union")},
                      {QStringLiteral("us"), QStringLiteral("United States")}};
    action.fields = {name, region};
    return action;
}

void WorkspaceAdministrationView::presentCreateOrganization()
{
    // A second request while a form is up does nothing, so what has been typed in the open form is
    // kept.
    if (m_form)
        return;
    // The client is captured by reference and has to outlive any submission, while the store goes
    // in as a QPointer and may disappear first. The lambda is no coroutine itself: it passes the
    // action and the body by value to submitPaneAction(), whose own frame keeps them across its
    // suspensions, independent of the lambda's captures.
    APIClient &apiClient = m_apiClient;
    QPointer<WorkspaceStore> store(&m_store);
    const WorkspaceAdminAction action = createOrganizationAction();
    m_form = new WorkspaceAdminActionForm(
        action, [&apiClient, store, action](WorkspaceAdminBody body) {
            return submitPaneAction(apiClient, store, action, std::move(body));
        },
        this);
    m_form->setAttribute(Qt::WA_DeleteOnClose);
    // A closed form is gone for the pane at once, though deleted later.
    connect(m_form, &QDialog::finished, this, [this] { m_form = nullptr; });
    m_form->open();
}

void WorkspaceAdministrationView::presentJoin()
{
    // As with the create form, one sheet at a time; the pointer is cleared on finished, so the
    // sheet can be opened again straight after closing.
    if (m_joinSheet)
        return;
    m_joinSheet = new WorkspaceInvitationJoinView(m_apiClient, m_store, this);
    m_joinSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_joinSheet, &QDialog::finished, this, [this] { m_joinSheet = nullptr; });
    m_joinSheet->open();
}

// Only the id is remembered and the entry is looked up on each call, so callers see the current
// name and role. The result is empty both when no workspace is open and when the opened one is no
// longer listed.
std::optional<QuendelWorkspace> WorkspaceAdministrationView::openedWorkspace() const
{
    if (!m_workspaceID)
        return std::nullopt;
    for (const QuendelWorkspace &workspace : m_store.workspaces()) {
        if (workspace.uuid == *m_workspaceID)
            return workspace;
    }
    return std::nullopt;
}

QString WorkspaceAdministrationView::title() const
{
    return m_title->text();
}

// Opens at the detail level, even if a page of another workspace was showing. An id the store does
// not list is dropped again by showState(), which then shows the list.
void WorkspaceAdministrationView::openWorkspace(const QString &uuid)
{
    m_workspaceID = uuid;
    m_page.reset();
    showState();
}

void WorkspaceAdministrationView::openPage(WorkspaceAdminPage page)
{
    // A page has no meaning without a listed workspace, so the call is ignored and the position
    // stays as it was.
    if (!openedWorkspace())
        return;
    m_page = page;
    showState();
}

// Goes up one level: from a page to its workspace's detail, from a detail to the list. On the list
// it changes nothing.
void WorkspaceAdministrationView::goBack()
{
    if (m_page)
        m_page.reset();
    else
        m_workspaceID.reset();
    showState();
}

void WorkspaceAdministrationView::handleWorkspacesChanged()
{
    // Only a workspace that has left the list moves the pane. If it is still listed under a new
    // name, the position stays and the header picks up the name through rebuildList().
    if (m_workspaceID && !openedWorkspace()) {
        m_workspaceID.reset();
        m_page.reset();
        showState();
    }
    rebuildList();
}

// Brings the stack in line with the position in three steps: clear a position whose workspace is
// not listed, drop views that belong to another position, then reuse or build the view needed. It
// can be called repeatedly; with an unchanged position the matching views are kept.
void WorkspaceAdministrationView::showState()
{
    const std::optional<QuendelWorkspace> opened = openedWorkspace();
    if (!opened) {
        m_workspaceID.reset();
        m_page.reset();
    }
    // The page view of another workspace or page never shows: each opening builds a new one.
    if (m_pageView && (!opened || !m_page || m_pageView->property("pageIdentity").toString()
                                                 != opened->uuid + workspaceadminpage::rawValue(*m_page))) {
        // removeWidget() takes the view out of the stack without deleting it. Deletion waits for
        // the event loop because this may run inside a signal from the view's own children, and
        // the null pointer lets the code below build a successor at once.
        m_stack->removeWidget(m_pageView);
        m_pageView->deleteLater();
        m_pageView = nullptr;
    }
    // A detail of the same workspace survives while one of its pages is on top, so going back
    // shows it again without building a new one. It is dropped on the way to the list or to
    // another workspace.
    if (m_detail && (!opened || m_detail->workspaceID() != opened->uuid)) {
        m_stack->removeWidget(m_detail);
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (!opened) {
        m_stack->setCurrentWidget(m_list);
    } else if (!m_page) {
        if (!m_detail) {
            m_detail = new WorkspaceAdministrationDetail(m_store, opened->uuid, m_stack);
            connect(m_detail, &WorkspaceAdministrationDetail::pageOpened, this, &WorkspaceAdministrationView::openPage);
            m_stack->addWidget(m_detail);
        }
        m_stack->setCurrentWidget(m_detail);
    } else {
        if (!m_pageView) {
            auto *view = new WorkspaceAdminPageView(m_apiClient, m_store, *opened, *m_page, m_stack);
            m_pageView = view;
            m_stack->addWidget(view);
        }
        m_stack->setCurrentWidget(m_pageView);
    }
    updateHeader();
}

void WorkspaceAdministrationView::updateHeader()
{
    const std::optional<QuendelWorkspace> opened = openedWorkspace();
    m_back->setVisible(opened.has_value());
    m_subtitle->setVisible(!opened);
    if (opened) {
        // The button names the level it leads to: the workspace when a page is open, the list
        // otherwise. Button text treats "&" as a shortcut mark, so a name such as "Research &
        // Design" has to be made safe first; the plain-text title label takes it as it is.
        m_back->setText(mnemonicSafe(m_page ? opened->displayName() : workspacesTitle()));
    }
    if (opened && m_page)
        m_title->setText(workspaceadminpage::title(*m_page));
    else if (opened)
        m_title->setText(opened->displayName());
    else
        m_title->setText(workspacesTitle());
}

void WorkspaceAdministrationView::rebuildList()
{
    // Clears from the front until only the loading label is left. With three workspaces the layout
    // holds four items, so three are taken. Another fixed item in this section would break the
    // count.
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        if (QWidget *widget = item->widget()) {
            // The clicked row may be the one whose signal is still running, so it is deleted later
            // and hidden now, so that it does not linger beside the new rows.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, which does not own its widget, so the two are
        // released separately.
        delete item;
    }
    int index = 0;
    for (const QuendelWorkspace &workspace : m_store.workspaces()) {
        const bool personal = workspace.type == WorkspaceKind::Personal;
        auto *row = new WorkspaceAdminNavigationRow(
            workspace.displayName(), personal ? localizedEnglishText("Personal workspace") : workspaceRoleTitle(workspace.role),
            personal ? QStringLiteral("person.crop.circle") : QStringLiteral("building.2"),
            m_store.selectedWorkspaceID() == workspace.uuid);
        row->setObjectName(QStringLiteral("workspace-") + workspace.uuid);
        // The loop's reference ends with the loop, so the click handler keeps its own copy of the
        // id.
        const QString uuid = workspace.uuid;
        connect(row, &QAbstractButton::clicked, this, [this, uuid] { openWorkspace(uuid); });
        m_rows->insertWidget(index++, row);
    }
    // Only for a first load: a refresh with rows already present keeps them and shows no loading
    // text.
    m_listLoading->setVisible(m_store.workspaces().isEmpty() && m_store.isLoading());
    m_countLabel->setText(localizedText(QStringLiteral("%lld of %lld organizations"),
                                        QStringLiteral("%lld of %lld organizations"),
                                        {QString::number(m_store.organizationMembershipCount()),
                                         QString::number(m_store.organizationMembershipLimit())}));
    // Shown once the limit is reached: with a limit of 3 it is hidden at 2 and visible at 3.
    m_limitNotice->setVisible(m_store.organizationMembershipCount() >= m_store.organizationMembershipLimit());
    m_listError->setText(m_store.errorMessage().value_or(QString()));
    m_listError->setVisible(m_store.errorMessage().has_value());
    m_refresh->setEnabled(!m_store.isLoading());
    updateLockState();
    updateHeader();
}

// Creating needs both the store's permission and a free lock, joining only the lock. An existing
// detail is updated too, even beneath an open page, so it is right when the user goes back.
void WorkspaceAdministrationView::updateLockState()
{
    const bool locked = m_store.selectionLocked();
    m_create->setEnabled(m_store.canCreateOrganization() && !locked);
    m_join->setEnabled(!locked);
    m_lockNotice->setVisible(locked);
    if (m_detail)
        m_detail->updateLockState();
}

void WorkspaceAdministrationView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Read again on every show and before the refresh, so the buttons do not wait for the store's
    // answer.
    updateLockState();
    m_store.refresh(true, m_shownRefresh.renew());
}

void WorkspaceAdministrationView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Renews the same member whose value showEvent() handed to its refresh, so hiding the pane
    // also replaces that value.
    m_shownRefresh.renew();
}

} // namespace quendel
