#include "markdown/askstreamingtext.h"

#include "markdown/citationtextview.h"
#include "markdown/inlinemarkdown.h"
#include "markdown/transcriptmarkdownview.h"
#include "ui/design/theme.h"

#include <QVBoxLayout>

namespace quendel {

AskStreamingText::AskStreamingText(std::optional<QList<int>> markdownCitations, QWidget *parent)
    : QWidget(parent),
      m_citations(std::move(markdownCitations)),
      m_reduceMotion(Theme::shared().reduceMotion()),
      m_presenter(new AskTextPresenter(this)),
      m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(m_presenter, &AskTextPresenter::visibleChanged, this, &AskStreamingText::showVisible);
}

void AskStreamingText::setAnswer(const QString &text, bool isStreaming, bool stopped)
{
    if (text == m_text && isStreaming == m_isStreaming && stopped == m_stopped)
        return;
    m_text = text;
    m_isStreaming = isStreaming;
    m_stopped = stopped;
    setAccessibleName(m_citations ? markdown::fullMarkdownAttributedText(text).plainText() : text);
    if (m_shown)
        m_presenter->update(text, isStreaming, m_reduceMotion || stopped);
}

void AskStreamingText::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    if (m_shown)
        m_presenter->update(m_text, m_isStreaming, m_reduceMotion || m_stopped);
}

void AskStreamingText::showVisible()
{
    // One content widget for the answer's life: a new text lays out only what changed.
    if (m_markdown) {
        m_markdown->setText(m_presenter->visible());
        return;
    }
    if (m_plain) {
        m_plain->render(AttributedText(m_presenter->visible()), Qt::AlignLeft, 15, QFont::Normal, 6);
        return;
    }
    if (m_citations) {
        m_markdown = new TranscriptMarkdownView(m_presenter->visible(), m_citations, true, 15, 6, this);
        m_content = m_markdown;
    } else {
        m_plain = new AskCitationTextView(this);
        m_plain->render(AttributedText(m_presenter->visible()), Qt::AlignLeft, 15, QFont::Normal, 6);
        m_content = m_plain;
    }
    m_layout->addWidget(m_content);
}

void AskStreamingText::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        m_presenter->showAll(m_text, m_isStreaming);
    }
}

void AskStreamingText::hideEvent(QHideEvent *event)
{
    m_presenter->stop();
    m_shown = false;
    QWidget::hideEvent(event);
}

} // namespace quendel
