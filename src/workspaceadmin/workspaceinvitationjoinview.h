#pragma once

#include "workspaceadmin/workspaceadminjson.h"

#include <QDialog>
#include <QCoro/QCoroTask>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quendel {

class APIClient;
class ActivityIndicator;
class WorkspaceAdminPrimaryAction;
class WorkspaceAdminSheet;
class WorkspaceStore;

/// The sheet in which the user pastes an invitation link, previews the invitation and accepts
/// it. Nothing can be changed or closed while a preview or an accept runs.
class WorkspaceInvitationJoinView : public QDialog {
    Q_OBJECT
public:
    /// `apiClient` and `store` must outlive the sheet.
    WorkspaceInvitationJoinView(APIClient &apiClient, WorkspaceStore &store, QWidget *parent = nullptr);

    QLineEdit *linkEdit() const { return m_link; }
    QPushButton *primaryButton() const;
    QPushButton *cancelButton() const { return m_cancel; }
    bool isBusy() const { return m_busy; }
    const std::optional<WorkspaceAdminJSON> &preview() const { return m_preview; }
    /// The last failure's text; empty when none.
    QString errorText() const;
    /// The three values of the preview ("Workspace", "Email", "Role") as shown.
    QStringList previewValues() const;

    /// Previews (`accept` false) or accepts the invitation of the pasted link.
    void run(bool accept);
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QCoro::Task<void> perform(bool accept);
    void refresh();
    void setBusy(bool busy);
    void showFailure(const QString &text);

    APIClient &m_apiClient;
    WorkspaceStore &m_store;
    WorkspaceAdminSheet *m_sheet;
    QLineEdit *m_link = nullptr;
    QWidget *m_previewSection = nullptr;
    QLabel *m_previewValues[3] = {};
    QLabel *m_error = nullptr;
    QLabel *m_limitNotice = nullptr;
    ActivityIndicator *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    WorkspaceAdminPrimaryAction *m_primary = nullptr;
    std::optional<WorkspaceAdminJSON> m_preview;
    bool m_busy = false;
};

} // namespace quendel
