#pragma once

#include "workspaceadmin/workspaceadminaction.h"

#include <QDialog>
#include <QHash>
#include <QCoro/QCoroTask>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quendel {

class ActivityIndicator;
class WorkspaceAdminPrimaryAction;
class WorkspaceAdminSheet;

/// The one form of every administration change, a window-modal dialog holding the 500 × 460
/// sheet: a line edit per text field, a combo box per picker, the typed confirmation, the error in
/// red. It checks the input, builds the body and hands it to the presenter's submit operation;
/// it closes on success (and on an invitation saved without its e-mail, or a cancelled request)
/// and stays open with the error otherwise. While saving nothing can be changed or closed.
class WorkspaceAdminActionForm : public QDialog {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<void>(WorkspaceAdminBody body)>;

    WorkspaceAdminActionForm(WorkspaceAdminAction action, Submit submit, QWidget *parent = nullptr);

    const WorkspaceAdminAction &action() const { return m_action; }
    bool isSaving() const { return m_saving; }
    bool canSubmit() const;
    /// The current text of every field.
    WorkspaceAdminValues values() const;
    /// The last failure's text; empty when none is shown.
    QString errorText() const;

    /// The editor of field `id`: a QLineEdit, or a QComboBox for a picker.
    QWidget *editor(const QString &id) const { return m_editors.value(id); }
    QLabel *warningLabel(const QString &id) const { return m_warnings.value(id); }
    QLineEdit *confirmationEdit() const { return m_confirmation; }
    QPushButton *submitButton() const;
    QPushButton *cancelButton() const { return m_cancel; }
    WorkspaceAdminSheet *sheet() const { return m_sheet; }

    /// Submits when the form is valid and not saving.
    void save();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *initialFocus() const;
    QCoro::Task<void> runSubmit(WorkspaceAdminBody body);
    void refresh();
    void setSaving(bool saving);

    WorkspaceAdminAction m_action;
    Submit m_submit;
    WorkspaceAdminSheet *m_sheet = nullptr;
    QHash<QString, QWidget *> m_editors;
    QHash<QString, QLabel *> m_warnings;
    QLineEdit *m_confirmation = nullptr;
    QLabel *m_error = nullptr;
    ActivityIndicator *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    WorkspaceAdminPrimaryAction *m_submitButton = nullptr;
    bool m_saving = false;
};

} // namespace quendel
