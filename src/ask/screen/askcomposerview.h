#pragma once

#include <QWidget>

class QToolButton;

namespace quendel {

class PromptInputTextView;

/// The pixel size of the composer's text and the tallest its input grows (six lines).
int composerFontPixelSize();
int composerMaxEditorHeight();

/// The Ask question card: the growing prompt input, the scope button and a round send button
/// that turns into a stop button while an answer is produced. It never changes the draft itself.
class AskComposerView : public QWidget {
    Q_OBJECT
public:
    explicit AskComposerView(QWidget *parent = nullptr);
    ~AskComposerView() override;

    /// The values the screen drives it with.
    void setScopeTitle(const QString &title);
    void setBusy(bool busy);
    void setAvailable(bool available);

    PromptInputTextView *input() const { return m_input; }
    QToolButton *scopeButton() const { return m_scope; }
    QToolButton *sendButton() const { return m_send; }
    QString draft() const;
    void setDraft(const QString &draft);
    /// A question may go: Ask is available and the draft is not blank (busy or not).
    bool canSend() const;
    bool isBusy() const { return m_busy; }
    bool isFocused() const { return m_focused; }

Q_SIGNALS:
    void sendRequested();
    void cancelRequested();
    void scopeRequested();
    void draftChanged(const QString &draft);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followScheme();
    void submitFromKeyboard();
    void showButton();

    PromptInputTextView *m_input;
    QToolButton *m_scope;
    QToolButton *m_send;
    bool m_busy = false;
    bool m_available = true;
    bool m_focused = false;
};

} // namespace quendel
