#pragma once

#include "markdown/asktextpresenter.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace quendel {

class AskCitationTextView;
class TranscriptMarkdownView;

/// The text of one assistant answer: shown whole when the view appears, then new text from the
/// stream is revealed at a steady pace. Assistive technology always reads the whole answer.
class AskStreamingText : public QWidget {
    Q_OBJECT
public:
    AskStreamingText(std::optional<QList<int>> markdownCitations, QWidget *parent = nullptr);

    /// The answer's current text and flags; changes after the view is shown are paced.
    void setAnswer(const QString &text, bool isStreaming, bool stopped);
    void setReduceMotion(bool reduceMotion);
    /// What assistive technology reads: the whole answer without Markdown syntax.
    QString accessibleText() const;

    AskTextPresenter &presenter() { return *m_presenter; }
    /// The widget drawing the shown text: a Markdown view with citations, plain text without.
    QWidget *content() const { return m_content; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showVisible();

    std::optional<QList<int>> m_citations;
    QString m_text;
    mutable std::optional<QString> m_accessibleText;
    bool m_isStreaming = false;
    bool m_stopped = false;
    bool m_reduceMotion;
    bool m_shown = false;
    QPointer<AskTextPresenter> m_presenter;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    TranscriptMarkdownView *m_markdown = nullptr;
    AskCitationTextView *m_plain = nullptr;
};

} // namespace quendel
