#pragma once

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QAbstractButton;
class QFrame;
class QLabel;
class QLineEdit;

namespace quendel {

class ActivityIndicator;

/// A transcript's title as a heading that can be renamed in place: a double click (or the
/// "Rename" action) turns it into an edit bar; Return or the check button saves the trimmed text
/// through `save`, Escape or the cross cancels. While the save runs a small indicator replaces the
/// buttons and the bar is disabled; a failure keeps the bar open and shows its message in red
/// below. A blank draft cannot be saved. A save keeps running when editing ends or the view goes.
class TranscriptInlineTitle : public QWidget {
    Q_OBJECT
public:
    /// Renames; a thrown error's text becomes the error line.
    using Save = std::function<QCoro::Task<void>(QString title)>;

    TranscriptInlineTitle(QString title, bool canEdit, qreal fontSize, Save save, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    /// The owner's new title once its data changed; the view never changes it by itself.
    void setTitle(const QString &title);
    bool canEdit() const { return m_canEdit; }
    /// Turning it off ends editing; a save under way goes on.
    void setCanEdit(bool canEdit);

    bool isEditing() const { return m_editing; }
    bool isSaving() const { return m_saving; }
    std::optional<QString> error() const { return m_error; }
    QString draft() const;

    void beginEditing();
    void commit();
    /// Escape: ignored while saving.
    void cancelEditing();
    /// The cancel button.
    void discardEditing();

    QLabel *heading() const { return m_heading; }
    QLineEdit *field() const { return m_field; }
    QAbstractButton *saveButton() const { return m_saveButton; }
    QAbstractButton *cancelButton() const { return m_cancelButton; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QFrame *editBar() const { return m_bar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<void> performSave(QPointer<TranscriptInlineTitle> self, Save save, QString trimmed);
    QString trimmedDraft() const;
    void refresh();

    QString m_title;
    bool m_canEdit;
    Save m_save;
    bool m_editing = false;
    bool m_saving = false;
    std::optional<QString> m_error;

    QLabel *m_heading = nullptr;
    QFrame *m_bar = nullptr;
    QLineEdit *m_field = nullptr;
    ActivityIndicator *m_progress = nullptr;
    QAbstractButton *m_saveButton = nullptr;
    QAbstractButton *m_cancelButton = nullptr;
    QLabel *m_errorLabel = nullptr;
};

} // namespace quendel
