#pragma once

#include <QDialog>
#include <QCoro/QCoroTask>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quendel {

class ActivityIndicator;

/// "What could be better?": a window-modal sheet (460 wide) that takes a free text about the
/// content `title` names (many things when `pluralTitle`, as "utterances") and hands it, trimmed, to `onSubmit`. A true result closes the sheet; a
/// false one shows "Unable to send feedback. Please try again." and keeps the text. While sending,
/// the text, Cancel and Send are disabled and Escape and the window manager's close do nothing.
class TranscriptFeedbackSheet : public QDialog {
    Q_OBJECT
public:
    using SubmitAction = std::function<QCoro::Task<bool>(QString)>;

    TranscriptFeedbackSheet(QWidget *parent, const QString &title, SubmitAction onSubmit, bool pluralTitle = false);

    bool isSubmitting() const { return m_submitting; }
    /// The text is not blank and nothing is being sent.
    bool canSubmit() const;
    void submit();

    QPlainTextEdit *textEdit() const { return m_text; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *subtitleLabel() const { return m_subtitle; }

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> runSubmit(QString text);
    void refresh();

    SubmitAction m_onSubmit;
    bool m_submitting = false;
    QLabel *m_subtitle = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_send = nullptr;
    ActivityIndicator *m_progress = nullptr;
};

} // namespace quendel
