#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace quendel {

class ActivityIndicator;

/// The window-modal frame that asks for one short input: a heading with a subtitle and a close
/// button, the caller's content, an error line, and a row with a progress indicator, Cancel and
/// Save (Return). The caller owns the saving flag, the error and both actions, and closes the
/// dialog with `dismiss`. While saving, the content and every button are disabled and Escape, the
/// close button and the window manager's close do nothing. 520 wide; as tall as its content.
class RenameDialog : public QDialog {
    Q_OBJECT
public:
    /// `content` is laid out between the heading and the buttons (the dialog takes it).
    RenameDialog(QWidget *parent, const QString &title, const QString &subtitle, QWidget *content,
                 const QString &saveTitle, std::function<void()> onCancel, std::function<void()> onSave);

    bool isSaving() const { return m_saving; }
    void setSaving(bool saving);
    bool canSave() const { return m_canSave; }
    void setCanSave(bool canSave);
    void setErrorMessage(const std::optional<QString> &message);

    /// Closes the dialog (the caller decided to).
    void dismiss();

    QWidget *content() const { return m_content; }
    QAbstractButton *closeButton() const { return m_close; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *errorLabel() const { return m_error; }
    ActivityIndicator *progress() const { return m_progress; }

public Q_SLOTS:
    /// Escape and the window manager's close: `onCancel`, unless a save runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();

    std::function<void()> m_onCancel;
    std::function<void()> m_onSave;
    bool m_saving = false;
    bool m_canSave = true;
    QWidget *m_content = nullptr;
    QAbstractButton *m_close = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_error = nullptr;
    ActivityIndicator *m_progress = nullptr;
};

} // namespace quendel
