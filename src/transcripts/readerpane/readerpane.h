#pragma once

#include "transcripts/readerpane/readercontent.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quendel {

class ReaderContentActions;
class TranscriptChatScrollBehavior;
class TranscriptReaderState;
class TranscriptToastPresenter;

/// The reading pane of the selected transcript in one of four states: empty (nothing selected),
/// loading, failed, and the content: a scrolling column of what is shown (the transcript's
/// utterances, or a summary, translation or AI output as Markdown, or the frozen earlier content
/// while a new text is prepared), the content actions, and the chat thread. One scroll area holds
/// it all: the utterance rows take their full height in it and show only what it shows, so the
/// chat thread lies below the last row and follows its answer as it streams. A soft fade runs
/// under the header.
class ReaderPane : public QWidget {
    Q_OBJECT
public:
    enum class State { Empty, Loading, Failed, Content };

    /// Builds the view of utterances (the window's utterance reader): the utterances, the work
    /// waited for (none, translation or action), and whether they may be edited.
    using UtterancesViewFactory =
        std::function<QWidget *(const QList<TranscriptUtterance> &utterances, TranscriptProcessingKind processing,
                                bool canEdit)>;

    /// `state` and `toasts` must outlive the pane.
    ReaderPane(TranscriptReaderState &state, TranscriptToastPresenter &toasts, QWidget *parent = nullptr);

    /// Loading wins over a loaded detail, a detail over an error; nothing is the empty state.
    static State stateFor(bool isDetailLoading, bool hasDetail, bool hasError);

    State currentState() const { return m_currentState; }
    /// The shown content view (utterances view, Markdown view, or the frozen copy).
    QWidget *contentView() const { return m_contentView; }
    /// The frozen copy is shown while a new text is prepared.
    bool showsProcessingSource() const { return m_showsProcessingSource; }
    ReaderContentActions *contentActions() const { return m_actions; }
    QScrollArea *scrollArea() const { return m_scroll; }
    /// Keeps the column at its end while a chat answer streams; the owner tells it when one does.
    TranscriptChatScrollBehavior *chatScrollBehavior() const { return m_chatScroll; }
    QString failedMessage() const;

    void setUtterancesViewFactory(UtterancesViewFactory factory);
    /// Places the chat thread under the content actions; the pane takes ownership.
    void setChatThread(QWidget *thread);
    void setFeedbackDraftHandler(std::function<void(const TranscriptFeedbackDraft &)> handler);
    /// Horizontal padding by width: 24 below 900 px, else 32.
    static int horizontalPadding(int width);

    static constexpr int headerFadeHeight = 8;
    static constexpr int readerMaxWidth = 1440;
    static constexpr qreal readerFontSize = 15;
    static constexpr qreal readerLineSpacing = 4;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void rebuildContent();
    QWidget *makeUtterancesView(const QList<TranscriptUtterance> &utterances, TranscriptProcessingKind processing,
                                bool canEdit);
    QWidget *makeMarkdownView(const QString &text);

    TranscriptReaderState &m_state;
    TranscriptToastPresenter &m_toasts;
    UtterancesViewFactory m_factory;
    State m_currentState = State::Empty;
    QStackedWidget *m_stack;
    QLabel *m_failedMessage;
    QScrollArea *m_scroll;
    QWidget *m_column;
    QVBoxLayout *m_columnLayout;
    QVBoxLayout *m_contentSlot;
    QPointer<QWidget> m_contentView;
    ReaderContentActions *m_actions;
    QVBoxLayout *m_chatSlot;
    QWidget *m_fade;
    TranscriptChatScrollBehavior *m_chatScroll;
    bool m_showsProcessingSource = false;
    /// What a content view is built from. Lists handed on from the loaded detail share their data,
    /// so comparing them is cheap even for a long transcript.
    struct ContentKey {
        enum Kind { Source, Utterances, Markdown };
        Kind kind = Markdown;
        /// The processing kind of a source; whether utterances may be edited.
        int variant = 0;
        QList<TranscriptUtterance> utterances;
        QString text;
        bool operator==(const ContentKey &) const = default;
    };
    /// What the shown content view was built from; a rebuild happens only when it changes.
    std::optional<ContentKey> m_contentKey;
};

} // namespace quendel
