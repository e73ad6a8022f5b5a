#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace quendel {

class AccountViewController;
class LibraryPanel;
struct TranscriptSummary;

/// The signed-in window's dialogs about transcripts: the delete confirmation and the rename,
/// collection editor, feedback and details sheets, all window-modal over the view's window. Each
/// comes up while its item in the window state is set and closes when the item is cleared (a
/// workspace switch clears them all); closing one clears its item. The library panel's own copies
/// of the rename, delete and details items are kept equal to the window state's. Main thread.
class TranscriptDialogs : public QObject {
    Q_OBJECT
public:
    /// `controller` and `panel` must outlive the dialogs; `view` is the widget whose window they
    /// stand over.
    TranscriptDialogs(AccountViewController &controller, LibraryPanel &panel, QWidget *view);
    ~TranscriptDialogs() override;

    /// "This organization transcript will move to recoverable trash for 30 days." for a transcript
    /// of an organization workspace shared with the workspace, else "This action cannot be undone.".
    static QString deleteConfirmationMessage(const TranscriptSummary &transcript);

    // The dialogs on screen, or null.
    QMessageBox *deleteConfirmation() const;
    QDialog *renameSheet() const { return m_rename; }
    QDialog *collectionEditor() const { return m_collectionEditor; }
    QDialog *feedbackSheet() const { return m_feedback; }
    QDialog *detailsSheet() const { return m_details; }

private:
    void followLibraryPanel();
    void presentDeleteConfirmation();
    void confirmDelete();
    void presentRenameSheet();
    void presentCollectionEditor();
    void presentFeedbackSheet();
    void presentDetailsSheet();
    /// Opens `dialog` window-modal and remembers it in `shown`; `clear` empties the item when it closes.
    void open(QDialog *dialog, QPointer<QDialog> &shown, std::function<void()> clear);
    /// Closes what `shown` holds when its item was cleared.
    static void close(QPointer<QDialog> &shown);

    AccountViewController &m_controller;
    LibraryPanel &m_panel;
    QPointer<QWidget> m_view;
    QPointer<QDialog> m_deleteConfirmation;
    QPointer<QDialog> m_rename;
    QPointer<QDialog> m_collectionEditor;
    QPointer<QDialog> m_feedback;
    QPointer<QDialog> m_details;
};

} // namespace quendel
