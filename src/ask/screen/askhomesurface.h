#pragma once

#include "ask/screen/asksuggestion.h"

#include <QScrollArea>

class QLabel;
class QVBoxLayout;

namespace quendel {

class AskSuggestionChip;

/// What the Ask screen shows while its conversation is empty: a greeting, a line about the
/// user's situation (Ask unavailable, or nothing recorded yet), the composer it is given, the
/// suggestion chips and a footnote, in a centred column that scrolls when the window is short.
class AskHomeSurface : public QScrollArea {
    Q_OBJECT
public:
    /// The situation line between the subtitle and the composer.
    enum class StateBlock { none, unavailable, firstConversation };

    /// `composer` becomes part of the column.
    AskHomeSurface(QWidget *composer, QList<AskSuggestion> suggestions, QWidget *parent = nullptr);

    void setAvailable(bool available);
    void setTranscriptCount(int count);

    StateBlock stateBlock() const;
    bool showsSuggestions() const;
    /// The greeting's size and the column's margins follow the surface's size.
    int greetingPixelSize() const;
    QMargins columnMargins() const;
    const QList<AskSuggestionChip *> &chips() const { return m_chips; }

Q_SIGNALS:
    void recordRequested();
    void libraryRequested();
    /// A chip was chosen: its prompt, translated.
    void suggestionChosen(const QString &prompt);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeUnavailableBlock();
    QWidget *makeFirstConversationBlock();
    void applyState();
    void applySize();
    void applyColours();

    bool m_available = true;
    int m_transcriptCount = 0;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_symbol = nullptr;
    QLabel *m_greeting = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_unavailableBlock = nullptr;
    QWidget *m_firstConversationBlock = nullptr;
    QWidget *m_suggestionArea = nullptr;
    QLabel *m_footnote = nullptr;
    QList<QLabel *> m_secondaryLabels;
    /// Labels that wrap, each with the widest it may be.
    QList<std::pair<QLabel *, int>> m_wrappedLabels;
    QList<AskSuggestionChip *> m_chips;
};

} // namespace quendel
