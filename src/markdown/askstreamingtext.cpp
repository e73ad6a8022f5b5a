/*
 * Shows an answer that grows while it is streamed. setAnswer stores the newest state and, while
 * the widget is shown, passes it to the presenter, whose visibleChanged signal makes showVisible
 * draw the part revealed so far. Assistive technology instead gets the whole answer as one text.
 * While hidden, the widget only stores what arrives and catches up when shown.
 */
#include "markdown/askstreamingtext.h"

#include "markdown/citationtextview.h"
#include "markdown/inlinemarkdown.h"
#include "markdown/transcriptmarkdownview.h"
#include "ui/design/theme.h"

#include <QAccessibleWidget>
#include <QVBoxLayout>

namespace quendel {

namespace {

/// One static text holding the whole answer: the partly revealed content inside stays unheard.
class AskStreamingTextAccessible : public QAccessibleWidget {
public:
    explicit AskStreamingTextAccessible(AskStreamingText *view) : QAccessibleWidget(view, QAccessible::StaticText) {}

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Name)
            return static_cast<const AskStreamingText *>(widget())->accessibleText();
        return QAccessibleWidget::text(type);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

// Qt offers every object to the installed factories; returning null for other types leaves them to
// the next one.
QAccessibleInterface *accessibleFactory(const QString &, QObject *object)
{
    auto *view = qobject_cast<AskStreamingText *>(object);
    return view ? new AskStreamingTextAccessible(view) : nullptr;
}

} // namespace

AskStreamingText::AskStreamingText(std::optional<QList<int>> markdownCitations, QWidget *parent)
    : QWidget(parent),
      m_citations(std::move(markdownCitations)),
      m_reduceMotion(Theme::shared().reduceMotion()),
      m_presenter(new AskTextPresenter(this)),
      m_layout(new QVBoxLayout(this))
{
    // The static makes the installation happen once per process, with the first widget created.
    static const bool accessible = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible)
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(m_presenter, &AskTextPresenter::visibleChanged, this, &AskStreamingText::showVisible);
}

void AskStreamingText::setAnswer(const QString &text, bool isStreaming, bool stopped)
{
    // Repeated calls with the same state cause no accessibility event and no presenter update.
    if (text == m_text && isStreaming == m_isStreaming && stopped == m_stopped)
        return;
    m_text = text;
    m_isStreaming = isStreaming;
    m_stopped = stopped;
    // Read again only when assistive technology asks: a full Markdown parse on every chunk is costly.
    m_accessibleText.reset();
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    if (m_shown)
        m_presenter->update(text, isStreaming, m_reduceMotion || stopped);
}

// Parses on first request and keeps the result until setAnswer clears it. Markdown is reduced to
// plain text so that its markup is not read out.
QString AskStreamingText::accessibleText() const
{
    if (!m_accessibleText)
        m_accessibleText = m_citations ? markdown::fullMarkdownAttributedText(m_text).plainText() : m_text;
    return *m_accessibleText;
}

void AskStreamingText::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    // Either reduced motion or a stopped answer is enough to ask the presenter for no animation.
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
    // The presence of the list selects Markdown, not its content: an empty list still does, and
    // only nullopt gives plain text.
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
        // Hands over the text stored while hidden, so that the answer does not replay its reveal.
        m_presenter->showAll(m_text, m_isStreaming);
    }
}

void AskStreamingText::hideEvent(QHideEvent *event)
{
    // Stopped while hidden; clearing the flag makes the next show event hand over the text again.
    m_presenter->stop();
    m_shown = false;
    QWidget::hideEvent(event);
}

} // namespace quendel
