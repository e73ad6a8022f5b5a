#pragma once

#include "transcripts/readerpane/readercontent.h"

#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QToolButton;

namespace quendel {

class TranscriptReaderState;
class TranscriptToastPresenter;

/// Puts `text` trimmed on the clipboard and shows "Text copied."; a blank text changes nothing.
/// Returns whether it copied.
bool copyTextToClipboard(const QString &text, TranscriptToastPresenter &toasts);

/// Copy, Like and Dislike under the reader's content: Copy puts the content's text on the
/// clipboard, Like rates it and thanks the user, Dislike opens a feedback draft. Like and Dislike
/// need the right to rate the transcript.
class ReaderContentActions : public QWidget {
    Q_OBJECT
public:
    using FeedbackDraftHandler = std::function<void(const TranscriptFeedbackDraft &)>;

    /// `state` and `toasts` must outlive the row.
    ReaderContentActions(TranscriptReaderState &state, TranscriptToastPresenter &toasts, QWidget *parent = nullptr);

    void setTarget(const std::optional<TranscriptContentTarget> &target);
    const std::optional<TranscriptContentTarget> &target() const { return m_target; }
    /// Where a dislike's draft goes (the window presents the feedback sheet for it).
    void setFeedbackDraftHandler(FeedbackDraftHandler handler) { m_feedbackDraft = std::move(handler); }

    QToolButton *copyButton() const { return m_copy; }
    QToolButton *likeButton() const { return m_like; }
    QToolButton *dislikeButton() const { return m_dislike; }

    void copyContent();
    void likeContent();
    void dislikeContent();

private:
    QCoro::Task<void> sendLike(TranscriptContentTarget target);
    void refreshEnabled();
    /// Draws the buttons' symbols in the current appearance.
    void paintIcons();

    TranscriptReaderState &m_state;
    TranscriptToastPresenter &m_toasts;
    std::optional<TranscriptContentTarget> m_target;
    FeedbackDraftHandler m_feedbackDraft;
    QToolButton *m_copy;
    QToolButton *m_like;
    QToolButton *m_dislike;
};

} // namespace quendel
