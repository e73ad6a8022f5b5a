#include "workspaceadmin/workspaceinvitationjoinview.h"

#include "api/apiclient.h"
#include "api/apiurl.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "session/workspacestore.h"
#include "ui/design/activityindicator.h"
#include "ui/design/sheetframe.h"
#include "ui/design/theme.h"
#include "workspaceadmin/invitationlink.h"
#include "workspaceadmin/workspaceadminaction.h"
#include "workspaceadmin/workspaceadminerror.h"
#include "workspaceadmin/workspaceadminpagecontent.h"
#include "workspaceadmin/workspaceadminpane.h"
#include "workspaceadmin/workspaceadminprimaryaction.h"
#include "workspaceadmin/workspaceadminsheet.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace quendel {

WorkspaceInvitationJoinView::WorkspaceInvitationJoinView(APIClient &apiClient, WorkspaceStore &store, QWidget *parent)
    : QDialog(parent)
    , m_apiClient(apiClient)
    , m_store(store)
    , m_sheet(new WorkspaceAdminSheet(QStringLiteral("Join Organization"), this))
{
    setObjectName(QStringLiteral("workspace-join-sheet"));
    setWindowTitle(m_sheet->titleLabel()->text());
    SheetFrame::attach(*this);
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sheet);
    setFixedSize(WorkspaceAdminSheet::sheetSize);
    WorkspaceAdminPane *pane = m_sheet->pane();

    QVBoxLayout *linkSection = pane->addSection();
    auto *linkTitle = new QLabel(localizedEnglishText("Invitation link"));
    linkTitle->setFont(Theme::uiFont(13, QFont::Medium));
    linkSection->addWidget(linkTitle);
    m_link = new QLineEdit;
    m_link->setObjectName(QStringLiteral("workspace-join-link"));
    m_link->setPlaceholderText(localizedEnglishText("Invitation link"));
    m_link->setAccessibleName(localizedEnglishText("Invitation link"));
    linkSection->addWidget(m_link);
    linkSection->addWidget(makeWorkspaceAdminCaption(localizedEnglishText("Paste the complete invitation link from your email.")));
    connect(m_link, &QLineEdit::textEdited, this, [this] {
        m_preview.reset();
        m_error->hide();
        m_error->clear();
        refresh();
    });

    m_previewSection = new QWidget;
    auto *previewLayout = new QVBoxLayout(m_previewSection);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    auto *previewHeader = new QLabel(localizedEnglishText("Invitation"));
    previewHeader->setFont(Theme::uiFont(12, QFont::DemiBold));
    previewLayout->addWidget(previewHeader);
    const char *labels[] = {"Workspace", "Email", "Role"};
    for (int index = 0; index < 3; ++index) {
        auto *line = new QHBoxLayout;
        line->addWidget(new QLabel(localizedEnglishText(labels[index])));
        line->addStretch(1);
        m_previewValues[index] = new QLabel;
        m_previewValues[index]->setTextFormat(Qt::PlainText);
        m_previewValues[index]->setObjectName(QStringLiteral("workspace-join-preview-%1").arg(index));
        line->addWidget(m_previewValues[index]);
        previewLayout->addLayout(line);
    }
    previewLayout->addWidget(makeWorkspaceAdminCaption(localizedEnglishText(
        "Accepting adds this organization to your account. Your personal workspace stays private.")));
    pane->addWidget(m_previewSection);

    m_error = makeWorkspaceAdminErrorLabel(QString());
    m_error->hide();
    pane->addWidget(m_error);
    m_limitNotice = makeWorkspaceAdminCaption(localizedEnglishText("Leave an organization before accepting another invitation."));
    m_limitNotice->setObjectName(QStringLiteral("workspace-join-limit"));
    pane->addWidget(m_limitNotice);

    QHBoxLayout *footer = m_sheet->footer();
    m_progress = new ActivityIndicator(16);
    m_progress->setAccessibleName(localizedEnglishText("Loading…"));
    m_progress->hide();
    footer->addWidget(m_progress);
    footer->addStretch(1);
    m_cancel = new QPushButton(localizedEnglishText("Cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &WorkspaceInvitationJoinView::reject);
    footer->addWidget(m_cancel);
    m_primary = new WorkspaceAdminPrimaryAction(localizedEnglishText("Preview Invitation"));
    m_primary->setObjectName(QStringLiteral("workspace-join-primary"));
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, [this] { run(m_preview.has_value()); });
    footer->addWidget(m_primary);

    for (auto signal : {&WorkspaceStore::organizationMembershipCountChanged, &WorkspaceStore::organizationMembershipLimitChanged,
                        &WorkspaceStore::selectionLockedChanged})
        connect(&m_store, signal, this, &WorkspaceInvitationJoinView::refresh);
    refresh();
    // The user came to paste the invitation link.
    m_link->setFocus(Qt::OtherFocusReason);
}

QPushButton *WorkspaceInvitationJoinView::primaryButton() const
{
    return m_primary;
}

QString WorkspaceInvitationJoinView::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

QStringList WorkspaceInvitationJoinView::previewValues() const
{
    return {m_previewValues[0]->text(), m_previewValues[1]->text(), m_previewValues[2]->text()};
}

void WorkspaceInvitationJoinView::refresh()
{
    const bool atLimit = m_store.organizationMembershipCount() >= m_store.organizationMembershipLimit();
    m_previewSection->setVisible(m_preview.has_value());
    if (m_preview) {
        const WorkspaceAdminJSON invitation = m_preview->lookup(QStringLiteral("invitation"));
        m_previewValues[0]->setText(invitation.lookup(QStringLiteral("workspace_name")).displayText());
        m_previewValues[1]->setText(invitation.lookup(QStringLiteral("email")).displayText());
        m_previewValues[2]->setText(capitalizedWords(invitation.lookup(QStringLiteral("role")).displayText()));
    }
    m_limitNotice->setVisible(atLimit);
    m_primary->setText(m_preview ? localizedEnglishText("Accept Invitation") : localizedEnglishText("Preview Invitation"));
    const bool enabled = !m_link->text().trimmed().isEmpty() && !m_store.selectionLocked() && !(m_preview && atLimit);
    m_primary->setEnabled(enabled && !m_busy);
    m_primary->updateGeometry();
}

void WorkspaceInvitationJoinView::setBusy(bool busy)
{
    m_busy = busy;
    m_progress->setVisible(busy);
    m_sheet->pane()->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    refresh();
}

void WorkspaceInvitationJoinView::showFailure(const QString &text)
{
    m_error->setText(text);
    m_error->show();
}

void WorkspaceInvitationJoinView::run(bool accept)
{
    if (m_busy)
        return;
    m_error->hide();
    m_error->clear();
    setBusy(true);
    perform(accept);
}

QCoro::Task<void> WorkspaceInvitationJoinView::perform(bool accept)
{
    QPointer<WorkspaceInvitationJoinView> self(this);
    try {
        if (m_store.selectionLocked())
            throw WorkspaceAdminError::recording();
        const InvitationLink link = parseInvitationLink(m_link->text());
        auto task = m_apiClient.request<WorkspaceAdminJSON>(workspaceAdminRequest(
            QByteArrayLiteral("POST"),
            QStringLiteral("workspaces/") + pathSegment(link.workspaceID) + QStringLiteral("/invitations/")
                + (accept ? QStringLiteral("accept") : QStringLiteral("preview")),
            {{QStringLiteral("token"), WorkspaceAdminJSON::string(link.token)}}));
        WorkspaceAdminJSON reply = co_await std::move(task);
        if (!self)
            co_return;
        if (!accept) {
            m_preview = reply;
        } else {
            m_link->clear();
            auto refreshTask = m_store.refresh(true);
            co_await std::move(refreshTask);
            if (!self)
                co_return;
            setBusy(false);
            QDialog::accept();
            co_return;
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        if (isCancellation(error)) {
            setBusy(false);
            QDialog::reject();
            co_return;
        }
        showFailure(quendel::errorText(error));
    }
    if (!self)
        co_return;
    setBusy(false);
}

void WorkspaceInvitationJoinView::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void WorkspaceInvitationJoinView::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace quendel
