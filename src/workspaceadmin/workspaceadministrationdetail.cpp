/*
 * Draws one workspace's header and page rows from the entry the store lists for it at that moment.
 * rebuild() empties the pane and draws everything again, at construction and whenever the store's
 * list or selection changes, while updateLockState() only switches the parts that depend on the
 * lock. Clicks leave in two ways: the switch button calls the store's select(), and a page row
 * emits pageOpened for the owner to act on.
 */
#include "workspaceadmin/workspaceadministrationdetail.h"

#include "core/localizedtext.h"
#include "session/workspacestore.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/themefollowing.h"
#include "workspaceadmin/workspaceadminerror.h"
#include "workspaceadmin/workspaceadminnavigationrow.h"
#include "workspaceadmin/workspaceadminpane.h"
#include "workspaceadmin/workspaceadminprimaryaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quendel {

namespace {

QLabel *symbolLabel(const QString &name, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    showThemedSymbol(label, name, palette::workspaceSecondaryTextColor, size);
    // Four pixels wider than the symbol: the header's 20 gives a column of 24, the checkmark's 12
    // one of 16.
    label->setFixedWidth(size + 4);
    return label;
}

} // namespace

WorkspaceAdministrationDetail::WorkspaceAdministrationDetail(WorkspaceStore &store, QString workspaceID, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_workspaceID(std::move(workspaceID))
    , m_pane(new WorkspaceAdminPane(this))
{
    setObjectName(QStringLiteral("workspace-detail"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pane);
    connect(&m_store, &WorkspaceStore::workspacesChanged, this, &WorkspaceAdministrationDetail::rebuild);
    connect(&m_store, &WorkspaceStore::selectedWorkspaceIDChanged, this, &WorkspaceAdministrationDetail::rebuild);
    rebuild();
}

void WorkspaceAdministrationDetail::rebuild()
{
    m_pane->clear();
    // These members describe the contents just cleared. They are reset before the lookup because
    // the early return for a missing workspace would otherwise leave them pointing at the old
    // widgets and naming the old pages.
    m_switch = nullptr;
    m_lockNotice = nullptr;
    m_pages.clear();
    // A copy of the entry, so the rest of the method does not depend on the store's list staying
    // unchanged.
    std::optional<QuendelWorkspace> listed;
    for (const QuendelWorkspace &workspace : m_store.workspaces()) {
        if (workspace.uuid == m_workspaceID) {
            listed = workspace;
            break;
        }
    }
    // The widget stays in place with only this message. The connections remain, so the full detail
    // returns if a later list contains the workspace again.
    if (!listed) {
        auto *gone = new QLabel(WorkspaceAdminError::unavailable().text());
        gone->setObjectName(QStringLiteral("workspace-unavailable"));
        gone->setTextFormat(Qt::PlainText);
        gone->setWordWrap(true);
        m_pane->addWidget(gone);
        return;
    }
    const bool personal = listed->type == WorkspaceKind::Personal;

    QVBoxLayout *headerSection = m_pane->addSection();
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(16);
    row->addWidget(symbolLabel(personal ? QStringLiteral("person.crop.circle") : QStringLiteral("building.2"), 20, header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *kind = new QLabel(personal ? localizedEnglishText("Personal workspace") : localizedEnglishText("Organization"));
    kind->setFont(Theme::uiFont(13, QFont::Medium));
    texts->addWidget(kind);
    auto *role = makeWorkspaceAdminCaption(workspaceRoleTitle(listed->role));
    role->setObjectName(QStringLiteral("workspace-detail-role"));
    texts->addWidget(role);
    row->addLayout(texts);
    row->addStretch(1);
    if (m_store.selectedWorkspaceID() == listed->uuid) {
        row->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), 12, header));
        auto *current = makeWorkspaceAdminCaption(localizedEnglishText("Current Workspace"));
        current->setObjectName(QStringLiteral("workspace-current"));
        current->setFont(Theme::uiFont(12, QFont::Medium));
        current->setWordWrap(false);
        row->addWidget(current);
    } else {
        m_switch = new WorkspaceAdminPrimaryAction(localizedEnglishText("Switch to This Workspace"));
        m_switch->setObjectName(QStringLiteral("workspace-switch"));
        // The click comes long after this method has returned, so the lambda owns a copy of the
        // workspace as it was drawn.
        const QuendelWorkspace target = *listed;
        connect(m_switch, &QPushButton::clicked, this, [this, target] { m_store.select(target); });
        row->addWidget(m_switch);
    }
    headerSection->addWidget(header);
    m_lockNotice = makeWorkspaceAdminCaption(WorkspaceAdminError::recording().text());
    m_lockNotice->setObjectName(QStringLiteral("workspace-recording-notice"));
    headerSection->addWidget(m_lockNotice);

    QVBoxLayout *pagesSection = m_pane->addSection(localizedEnglishText("Settings"));
    m_pages = workspaceadminpage::visiblePages(*listed);
    // The rows follow the order of visiblePages(), and m_pages keeps the same list for
    // listedPages().
    for (WorkspaceAdminPage page : m_pages) {
        auto *pageRow = new WorkspaceAdminNavigationRow(workspaceadminpage::title(page), workspaceadminpage::subtitle(page),
                                                        workspaceadminpage::symbol(page), false);
        pageRow->setObjectName(QStringLiteral("workspace-page-") + workspaceadminpage::rawValue(page));
        connect(pageRow, &QAbstractButton::clicked, this, [this, page] { Q_EMIT pageOpened(page); });
        pagesSection->addWidget(pageRow);
    }
    if (personal) {
        m_pane->addSection()->addWidget(makeWorkspaceAdminCaption(localizedEnglishText(
            "Your personal workspace cannot be deleted, transferred, or converted into an organization. Manage "
            "sharing separately in each organization's Collection Sharing settings.")));
    }
    // Needed at the end of each full rebuild: the notice and the switch button are new and do not
    // reflect the lock yet.
    updateLockState();
}

// The detail has no connection of its own to the lock signal; the administration view calls this
// when the lock changes. Both pointers are null for a missing workspace, and m_switch is also null
// for the current one.
void WorkspaceAdministrationDetail::updateLockState()
{
    const bool locked = m_store.selectionLocked();
    if (m_lockNotice)
        m_lockNotice->setVisible(locked);
    if (m_switch)
        m_switch->setEnabled(!locked);
}

} // namespace quendel
