#include "window/transcriptdialogs.h"

#include "collections/collectioneditorview.h"
#include "core/localizedtext.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/renametextsheet.h"
#include "transcripts/librarypanel/transcriptdetailssheet.h"
#include "transcripts/librarypanel/transcriptfeedbacksheet.h"
#include "transcripts/readerpane/readercontent.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "ui/design/sheetframe.h"
#include "window/accountviewcontroller.h"
#include "ui/design/plaintext.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QCoro/QCoroTask>

namespace quendel {

namespace {

/// Rates the draft's content "dislike" with `feedback` and thanks the user when the service took
/// it. A coroutine of its own, so that it holds everything it needs while the sheet's action may go.
QCoro::Task<bool> sendFeedback(QPointer<AccountViewController> controller, TranscriptFeedbackDraft draft,
                               QString feedback)
{
    if (!controller)
        co_return false;
    auto rating = controller->transcriptsModel().rateTranscript(draft.transcriptUUID, draft.type,
                                                                TranscriptContentRating::Dislike, feedback);
    const bool sent = co_await std::move(rating);
    if (sent && controller)
        controller->toasts().show(
            localizedText(QStringLiteral("feedback.thanks"), QStringLiteral("Thanks for the feedback.")),
            TranscriptToast::Kind::Success);
    co_return sent;
}

} // namespace

TranscriptDialogs::TranscriptDialogs(AccountViewController &controller, LibraryPanel &panel, QWidget *view)
    : QObject(view)
    , m_controller(controller)
    , m_panel(panel)
    , m_view(view)
{
    followLibraryPanel();
    AccountViewState &state = controller.state();
    connect(&state, &AccountViewState::deleteConfirmationTranscriptChanged, this,
            &TranscriptDialogs::presentDeleteConfirmation);
    connect(&state, &AccountViewState::renamingTranscriptChanged, this, &TranscriptDialogs::presentRenameSheet);
    connect(&state, &AccountViewState::collectionEditorDraftChanged, this, &TranscriptDialogs::presentCollectionEditor);
    connect(&state, &AccountViewState::transcriptFeedbackDraftChanged, this, &TranscriptDialogs::presentFeedbackSheet);
    connect(&state, &AccountViewState::transcriptDetailsDraftChanged, this, &TranscriptDialogs::presentDetailsSheet);
}

TranscriptDialogs::~TranscriptDialogs()
{
    for (QDialog *dialog :
         {m_deleteConfirmation.data(), m_rename.data(), m_collectionEditor.data(), m_feedback.data(), m_details.data()})
        delete dialog;
}

QMessageBox *TranscriptDialogs::deleteConfirmation() const
{
    return qobject_cast<QMessageBox *>(m_deleteConfirmation.data());
}

QString TranscriptDialogs::deleteConfirmationMessage(const TranscriptSummary &transcript)
{
    const auto &access = transcript.access;
    if (access && access->workspaceType == WorkspaceKind::Organization
        && access->sharingSource == QStringLiteral("workspace"))
        return localizedText(QStringLiteral("workspace.trash.delete_confirmation"),
                             QStringLiteral("This organization transcript will move to recoverable trash for 30 days."));
    return localizedText(QStringLiteral("common.cannot_be_undone"), QStringLiteral("This action cannot be undone."));
}

// The library panel asks for these dialogs through its own items; both copies stay equal, so a
// dialog set or cleared on either side is the same dialog.
void TranscriptDialogs::followLibraryPanel()
{
    AccountViewState &state = m_controller.state();
    LibraryPanel &panel = m_panel;
    connect(&panel, &LibraryPanel::renamingTranscriptChanged, this,
            [&state, &panel] { state.setRenamingTranscript(panel.renamingTranscript()); });
    connect(&state, &AccountViewState::renamingTranscriptChanged, this,
            [&state, &panel] { panel.setRenamingTranscript(state.renamingTranscript()); });
    connect(&panel, &LibraryPanel::deleteConfirmationTranscriptChanged, this,
            [&state, &panel] { state.setDeleteConfirmationTranscript(panel.deleteConfirmationTranscript()); });
    connect(&state, &AccountViewState::deleteConfirmationTranscriptChanged, this,
            [&state, &panel] { panel.setDeleteConfirmationTranscript(state.deleteConfirmationTranscript()); });
    connect(&panel, &LibraryPanel::transcriptDetailsDraftChanged, this, [&state, &panel] {
        const std::optional<TranscriptSummary> &details = panel.transcriptDetailsDraft();
        state.setTranscriptDetailsDraft(details ? std::optional(TranscriptDetailsDraft{*details}) : std::nullopt);
    });
    connect(&state, &AccountViewState::transcriptDetailsDraftChanged, this, [&state, &panel] {
        const std::optional<TranscriptDetailsDraft> &draft = state.transcriptDetailsDraft();
        panel.setTranscriptDetailsDraft(draft ? std::optional(draft->transcript) : std::nullopt);
    });
    connect(&panel, &LibraryPanel::collectionEditorRequested, this,
            [&state](const std::optional<TranscriptCollection> &collection) {
                state.setCollectionEditorDraft(CollectionEditorDraft{QUuid::createUuid(), collection});
            });
}

void TranscriptDialogs::open(QDialog *dialog, QPointer<QDialog> &shown, std::function<void()> clear)
{
    SheetFrame::attach(*dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Forgotten first, so that clearing the item does not close the dialog a second time.
    connect(dialog, &QDialog::finished, this, [&shown, clear = std::move(clear)] {
        shown.clear();
        clear();
    });
    shown = dialog;
    dialog->open();
}

void TranscriptDialogs::close(QPointer<QDialog> &shown)
{
    // `done` closes even a sheet that is busy sending: what it sends no longer belongs here.
    if (shown)
        shown->done(QDialog::Rejected);
}

void TranscriptDialogs::presentDeleteConfirmation()
{
    AccountViewState &state = m_controller.state();
    const std::optional<TranscriptSummary> transcript = state.deleteConfirmationTranscript();
    if (!transcript) {
        close(m_deleteConfirmation);
        return;
    }
    if (m_deleteConfirmation || !m_view)
        return;
    auto *alert = new QMessageBox(QMessageBox::Warning,
                                  localizedText(QStringLiteral("transcript.delete.title"), QStringLiteral("Delete transcript?")),
                                  localizedText(QStringLiteral("transcript.delete.title"), QStringLiteral("Delete transcript?")),
                                  QMessageBox::NoButton, m_view->window());
    alert->setObjectName(QStringLiteral("DeleteConfirmation"));
    alert->setInformativeText(plainRichText(deleteConfirmationMessage(*transcript)));
    QPushButton *yes =
        alert->addButton(localizedText(QStringLiteral("common.yes"), QStringLiteral("Yes")), QMessageBox::DestructiveRole);
    yes->setObjectName(QStringLiteral("DestructiveButton"));
    // The destructive choice reads in the alert colour, as the desktop's own destructive buttons do.
    QPalette alertColours = yes->palette();
    alertColours.setColor(QPalette::ButtonText, QColor(0xD9, 0x2D, 0x20));
    yes->setPalette(alertColours);
    QFont emphasis = yes->font();
    emphasis.setWeight(QFont::DemiBold);
    yes->setFont(emphasis);
    QPushButton *cancel =
        alert->addButton(localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QMessageBox::RejectRole);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // A message box sizes itself to its title; the message reads on one line at this width.
    if (auto *grid = qobject_cast<QGridLayout *>(alert->layout()))
        grid->addItem(new QSpacerItem(340, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    QPointer<QMessageBox> guard(alert);
    open(alert, m_deleteConfirmation, [this, guard, yes] {
        if (guard && guard->clickedButton() == yes)
            confirmDelete();
        else
            m_controller.state().setDeleteConfirmationTranscript(std::nullopt);
    });
}

void TranscriptDialogs::confirmDelete()
{
    AccountViewState &state = m_controller.state();
    const std::optional<TranscriptSummary> transcript = state.deleteConfirmationTranscript();
    state.setDeleteConfirmationTranscript(std::nullopt);
    if (!transcript)
        return;
    if (const auto &renaming = state.renamingTranscript(); renaming && renaming->recordId == transcript->recordId)
        state.setRenamingTranscript(std::nullopt);
    // The list model checks the permission, sends, removes the row and reports a failure itself.
    QCoro::connect(m_controller.transcriptsModel().deleteTranscript(*transcript), this, [] {});
}

void TranscriptDialogs::presentRenameSheet()
{
    if (!m_controller.state().renamingTranscript()) {
        close(m_rename);
        return;
    }
    if (m_rename || !m_view)
        return;
    if (RenameTextSheet *sheet = m_panel.makeRenameSheet(m_view->window()))
        open(sheet, m_rename, [this] { m_controller.state().setRenamingTranscript(std::nullopt); });
}

void TranscriptDialogs::presentCollectionEditor()
{
    const std::optional<CollectionEditorDraft> &draft = m_controller.state().collectionEditorDraft();
    if (!draft) {
        close(m_collectionEditor);
        return;
    }
    if (m_collectionEditor || !m_view)
        return;
    open(new CollectionEditorView(*draft, m_controller.collectionsModel(), m_view->window()), m_collectionEditor,
         [this] { m_controller.state().setCollectionEditorDraft(std::nullopt); });
}

// Dislike asks what could be better: the sheet sends the rating with the text and thanks the user.
void TranscriptDialogs::presentFeedbackSheet()
{
    const std::optional<TranscriptFeedbackDraft> draft = m_controller.state().transcriptFeedbackDraft();
    if (!draft) {
        close(m_feedback);
        return;
    }
    if (m_feedback || !m_view)
        return;
    QPointer<AccountViewController> controller(&m_controller);
    auto submit = [controller, draft = *draft](QString feedback) {
        return sendFeedback(controller, draft, std::move(feedback));
    };
    open(new TranscriptFeedbackSheet(m_view->window(), draft->title, std::move(submit),
                                     feedbackTypeTitleIsPlural(draft->type)),
         m_feedback,
         [this] { m_controller.state().setTranscriptFeedbackDraft(std::nullopt); });
}

void TranscriptDialogs::presentDetailsSheet()
{
    if (!m_controller.state().transcriptDetailsDraft()) {
        close(m_details);
        return;
    }
    if (m_details || !m_view)
        return;
    if (TranscriptDetailsSheet *sheet = m_panel.makeDetailsSheet(m_view->window()))
        open(sheet, m_details, [this] { m_controller.state().setTranscriptDetailsDraft(std::nullopt); });
}

} // namespace quendel
