#include "workspaceadmin/workspaceadminactionform.h"

#include "core/error.h"
#include "core/localizedtext.h"
#include "ui/design/activityindicator.h"
#include "ui/design/sheetframe.h"
#include "ui/design/theme.h"
#include "workspaceadmin/workspaceadminerror.h"
#include "workspaceadmin/workspaceadminpane.h"
#include "workspaceadmin/workspaceadminprimaryaction.h"
#include "workspaceadmin/workspaceadminsheet.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quendel {

namespace {

// Texts an action carries are their own keys, but for the dotted keys with an English text here.
QString localized(const QString &text)
{
    if (text == QLatin1String("workspace.region.info"))
        return localizedText(text, QStringLiteral("The storage region decides where the organization's recordings and "
                                                  "transcripts are kept. It cannot be changed later."));
    return localizedText(text, text);
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

WorkspaceAdminActionForm::WorkspaceAdminActionForm(WorkspaceAdminAction action, Submit submit, QWidget *parent)
    : QDialog(parent)
    , m_action(std::move(action))
    , m_submit(std::move(submit))
{
    setObjectName(QStringLiteral("workspace-admin-action-form"));
    setWindowTitle(localized(m_action.title));
    SheetFrame::attach(*this);
    setWindowModality(Qt::WindowModal);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sheet = new WorkspaceAdminSheet(m_action.title, this);
    layout->addWidget(m_sheet);
    setFixedSize(WorkspaceAdminSheet::sheetSize);
    WorkspaceAdminPane *pane = m_sheet->pane();

    if (!m_action.message.isEmpty())
        pane->addSection()->addWidget(makeWorkspaceAdminCaption(localized(m_action.message)));

    if (!m_action.fields.isEmpty()) {
        QVBoxLayout *rows = pane->addSection();
        for (const WorkspaceAdminField &field : m_action.fields) {
            auto *title = plainLabel(localized(field.title), nullptr);
            title->setFont(Theme::uiFont(13, QFont::Medium));
            rows->addWidget(title);
            if (!field.choices.isEmpty()) {
                auto *picker = new QComboBox;
                picker->setObjectName(QStringLiteral("workspace-admin-field-") + field.id);
                picker->setAccessibleName(title->text());
                for (const auto &[value, label] : field.choices)
                    picker->addItem(localized(label), value);
                // A value the choices do not know (a mode of a newer service) stays chosen and is
                // sent back unchanged.
                if (picker->findData(field.value) < 0)
                    picker->addItem(field.value, field.value);
                picker->setCurrentIndex(picker->findData(field.value));
                connect(picker, &QComboBox::currentIndexChanged, this, &WorkspaceAdminActionForm::refresh);
                rows->addWidget(picker);
                m_editors.insert(field.id, picker);
            } else {
                auto *edit = new QLineEdit(field.value);
                edit->setObjectName(QStringLiteral("workspace-admin-field-") + field.id);
                edit->setAccessibleName(title->text());
                connect(edit, &QLineEdit::textChanged, this, &WorkspaceAdminActionForm::refresh);
                rows->addWidget(edit);
                m_editors.insert(field.id, edit);
                if (field.maxLength) {
                    QLabel *warning = makeWorkspaceAdminErrorLabel(workspaceadminform::maxLengthWarning(*field.maxLength));
                    warning->setFont(Theme::uiFont(11));
                    warning->hide();
                    rows->addWidget(warning);
                    m_warnings.insert(field.id, warning);
                }
            }
        }
    }

    if (m_action.confirmation) {
        QVBoxLayout *rows = pane->addSection();
        rows->addWidget(plainLabel(localizedEnglishText("Type this identifier to confirm:"), nullptr));
        auto *identifier = plainLabel(*m_action.confirmation, nullptr);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(11);
        identifier->setFont(mono);
        identifier->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        rows->addWidget(identifier);
        m_confirmation = new QLineEdit;
        m_confirmation->setObjectName(QStringLiteral("workspace-admin-confirmation"));
        m_confirmation->setPlaceholderText(localizedEnglishText("Confirmation"));
        m_confirmation->setAccessibleName(localizedEnglishText("Confirmation"));
        connect(m_confirmation, &QLineEdit::textChanged, this, &WorkspaceAdminActionForm::refresh);
        rows->addWidget(m_confirmation);
    }

    m_error = makeWorkspaceAdminErrorLabel(QString());
    m_error->hide();
    pane->addWidget(m_error);

    QHBoxLayout *footer = m_sheet->footer();
    m_progress = new ActivityIndicator(16);
    m_progress->setAccessibleName(localizedEnglishText("Saving"));
    m_progress->hide();
    footer->addWidget(m_progress);
    footer->addStretch(1);
    m_cancel = new QPushButton(localizedEnglishText("Cancel"));
    m_cancel->setObjectName(QStringLiteral("workspace-admin-cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &WorkspaceAdminActionForm::reject);
    footer->addWidget(m_cancel);
    m_submitButton = new WorkspaceAdminPrimaryAction(
        localized(m_action.destructive ? m_action.title : m_action.submitTitle), m_action.destructive);
    m_submitButton->setObjectName(QStringLiteral("workspace-admin-submit"));
    // Return never deletes or leaves: a destructive action is pressed, not defaulted to.
    m_submitButton->setDefault(!m_action.destructive);
    m_submitButton->setAutoDefault(!m_action.destructive);
    connect(m_submitButton, &QPushButton::clicked, this, &WorkspaceAdminActionForm::save);
    footer->addWidget(m_submitButton);
    refresh();
    initialFocus()->setFocus(Qt::OtherFocusReason);
}

QWidget *WorkspaceAdminActionForm::initialFocus() const
{
    // The first place the user types; a form without one starts on its safe button.
    for (const WorkspaceAdminField &field : m_action.fields) {
        if (auto *edit = qobject_cast<QLineEdit *>(m_editors.value(field.id)))
            return edit;
    }
    if (m_confirmation)
        return m_confirmation;
    if (!m_action.fields.isEmpty())
        return m_editors.value(m_action.fields.first().id);
    return m_action.destructive ? static_cast<QWidget *>(m_cancel) : m_submitButton;
}

QPushButton *WorkspaceAdminActionForm::submitButton() const
{
    return m_submitButton;
}

WorkspaceAdminValues WorkspaceAdminActionForm::values() const
{
    WorkspaceAdminValues values;
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        if (auto *picker = qobject_cast<QComboBox *>(it.value()))
            values.insert(it.key(), picker->currentData().toString());
        else if (auto *edit = qobject_cast<QLineEdit *>(it.value()))
            values.insert(it.key(), edit->text());
    }
    return values;
}

bool WorkspaceAdminActionForm::canSubmit() const
{
    return workspaceadminform::canSubmit(m_action, values(), m_confirmation ? m_confirmation->text() : QString());
}

QString WorkspaceAdminActionForm::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void WorkspaceAdminActionForm::refresh()
{
    const WorkspaceAdminValues current = values();
    for (const WorkspaceAdminField &field : m_action.fields) {
        if (QLabel *warning = m_warnings.value(field.id))
            warning->setVisible(workspaceadminform::exceedsMaxLength(field, current.value(field.id)));
    }
    m_submitButton->setEnabled(!m_saving && canSubmit());
}

void WorkspaceAdminActionForm::setSaving(bool saving)
{
    m_saving = saving;
    m_progress->setVisible(saving);
    m_sheet->pane()->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    refresh();
}

void WorkspaceAdminActionForm::save()
{
    if (m_saving || !canSubmit())
        return;
    m_error->clear();
    m_error->hide();
    setSaving(true);
    const WorkspaceAdminBody body =
        workspaceadminform::requestBody(m_action, values(), m_confirmation ? m_confirmation->text() : QString());
    runSubmit(body);
}

QCoro::Task<void> WorkspaceAdminActionForm::runSubmit(WorkspaceAdminBody body)
{
    QPointer<WorkspaceAdminActionForm> self(this);
    std::optional<QString> failure;
    try {
        auto task = m_submit(std::move(body));
        co_await std::move(task);
    } catch (const WorkspaceAdminError &error) {
        if (error.errorCase() != WorkspaceAdminError::Case::InvitationSaved)
            failure = error.text();
    } catch (const std::exception &error) {
        if (!isCancellation(error))
            failure = quendel::errorText(error);
    }
    if (!self)
        co_return;
    setSaving(false);
    if (failure) {
        m_error->setText(*failure);
        m_error->show();
    } else {
        accept();
    }
}

void WorkspaceAdminActionForm::reject()
{
    if (!m_saving)
        QDialog::reject();
}

void WorkspaceAdminActionForm::closeEvent(QCloseEvent *event)
{
    if (m_saving) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void WorkspaceAdminActionForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QWidget *first = nullptr;
    for (const WorkspaceAdminField &field : m_action.fields) {
        if (field.choices.isEmpty()) {
            first = m_editors.value(field.id);
            break;
        }
    }
    // With no text field nothing is focused: the dialog itself holds the focus.
    QPointer<QWidget> target = first ? first : static_cast<QWidget *>(this);
    target->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, this, [target] {
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace quendel
