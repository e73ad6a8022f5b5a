#pragma once

#include <QString>
#include <functional>

namespace quendel {

class AccountViewState;
class TranscriptToastPresenter;

/// The composer text after asking about `passage`: "About this passage:", the passage's lines each
/// quoted with "> " (empty lines kept), then a blank line; appended after `prompt` with a blank
/// line between them when the user had already typed something.
QString promptAskingAboutPassage(const QString &prompt, const QString &passage);

/// The rows' "Ask AI about this": quotes the passage into the transcript chat composer under what
/// the user typed, says so in a toast and puts the keyboard focus in the composer, where the question
/// is typed next; nothing is sent. Main thread.
class PassageQuestion {
public:
    /// `state` and `toasts` must outlive this; `canChat` tells whether the open transcript allows chat.
    PassageQuestion(AccountViewState &state, TranscriptToastPresenter &toasts, std::function<bool()> canChat);

    /// The open transcript allows chat, so its rows offer asking.
    bool canAsk() const { return m_canChat(); }
    /// Does nothing without the chat permission.
    void askAboutPassage(const QString &passage);
    /// What puts the focus in the composer (the reader column's).
    void setFocusComposer(std::function<void()> focus) { m_focusComposer = std::move(focus); }

private:
    AccountViewState &m_state;
    TranscriptToastPresenter &m_toasts;
    std::function<bool()> m_canChat;
    std::function<void()> m_focusComposer;
};

} // namespace quendel
