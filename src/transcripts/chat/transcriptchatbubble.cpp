/*
 * Builds, sizes and paints one chat message as a rounded card. The constructor creates the role
 * label, the body and, for an answer, a copy button that floats outside the layout; setMessage
 * later sends changed text through rebuildBody, which updates a Markdown view in place or replaces
 * the question's label. Label colours are pushed by applyColors after a new body and on each theme
 * change, while the card reads the theme as it paints. The size hint and heightForWidth share one
 * width cap.
 */
#include "transcripts/chat/transcriptchatbubble.h"

#include "core/localizedtext.h"
#include "markdown/transcriptmarkdownview.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quendel {

namespace {

constexpr int copySymbolSize = 12;
constexpr int copyPadding = 6;
// 12 + 2 * 6 = 24 pixels square, so the clickable area is larger than the symbol.
constexpr int copyButtonSize = copySymbolSize + 2 * copyPadding;

/// The answer's copy button: the "doc.on.doc" symbol in the secondary colour.
class CopyButton : public QAbstractButton {
public:
    explicit CopyButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(copyButtonSize, copyButtonSize);
        setCursor(Qt::PointingHandCursor);
        const QString label = localizedText(QStringLiteral("transcript.action.copy"), QStringLiteral("Copy"));
        setToolTip(label);
        setAccessibleName(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is read at each paint and not kept. QAbstractButton repaints itself when
        // pressed or released, which makes the 0.6 appear and go.
        symbols::paint(painter, rect(), QStringLiteral("doc.on.doc"),
                       Theme::shared().color(palette::workspaceSecondaryTextColor, isDown() ? 0.6 : 1.0), copySymbolSize);
    }
};

} // namespace

TranscriptChatBubble::TranscriptChatBubble(const TranscriptChatMessage &message, TranscriptChatCopyAction copy,
                                           QWidget *parent)
    : QWidget(parent)
    , m_message(message)
    , m_copy(std::move(copy))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setSpacing(6);
    // The insets depend on the message's role, so m_message has to be set before this call.
    m_layout->setContentsMargins(contentInsets());
    const Qt::Alignment side = isUser() ? Qt::AlignRight : Qt::AlignLeft;

    m_roleLabel = new QLabel(isUser() ? localizedText(QStringLiteral("transcript.chat.you"), QStringLiteral("You"))
                                      : localizedText(QStringLiteral("app.name"), QStringLiteral("Quendel")),
                             this);
    m_roleLabel->setFont(Theme::uiFont(11, QFont::DemiBold));
    m_layout->addWidget(m_roleLabel, 0, side);

    // Must follow the role label: rebuildBody ends in applyColors, which uses that label without a
    // null check.
    rebuildBody();
    if (!isUser()) {
        // Created after the body and therefore stacked above it. No layout manages it; resizeEvent
        // puts it in place.
        m_copyButton = new CopyButton(this);
        connect(m_copyButton, &QAbstractButton::clicked, this, &TranscriptChatBubble::copyText);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMaximumWidth(maxWidth);
    connect(&Theme::shared(), &Theme::changed, this, &TranscriptChatBubble::applyColors);
    applyColors();
}

void TranscriptChatBubble::applyColors()
{
    const Theme &theme = Theme::shared();
    QPalette secondary = m_roleLabel->palette();
    secondary.setColor(QPalette::WindowText, theme.color(palette::workspaceSecondaryTextColor));
    m_roleLabel->setPalette(secondary);
    if (auto *label = qobject_cast<QLabel *>(m_body)) {
        QPalette primary = label->palette();
        primary.setColor(QPalette::WindowText, theme.color(palette::workspacePrimaryTextColor));
        label->setPalette(primary);
    }
    // The card's own colours are looked up in paintEvent, so a repaint is enough for them.
    update();
}

QMargins TranscriptChatBubble::contentInsets() const
{
    // An answer leaves room at the bottom-trailing corner for its copy button.
    return isUser() ? QMargins(12, 10, 12, 10) : QMargins(12, 10, 26, 26);
}

void TranscriptChatBubble::setMessage(const TranscriptChatMessage &message)
{
    // Compared before m_message is overwritten. With equal text the new message is still stored,
    // and only the rebuild is skipped.
    const bool textChanged = message.displayText() != m_message.displayText();
    m_message = message;
    if (textChanged)
        rebuildBody();
}

void TranscriptChatBubble::rebuildBody()
{
    // A streamed answer grows in place: its view parses and lays out only the blocks that changed.
    if (auto *markdown = qobject_cast<TranscriptMarkdownView *>(m_body); markdown && !isUser()) {
        markdown->setText(m_message.displayText());
        updateGeometry();
        return;
    }
    if (m_body) {
        // deleteLater waits for the event loop, so the old body leaves the layout and is hidden
        // now; otherwise both would take up room until then.
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    const QString text = m_message.displayText();
    if (isUser()) {
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFont(Theme::uiFont(bodyFontSize));
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        m_body = label;
    } else {
        m_body = new TranscriptMarkdownView(text, std::nullopt, true, bodyFontSize, bodyLineSpacing, this);
    }
    m_layout->addWidget(m_body);
    // A new label starts with an inherited palette and needs the theme's text colour before it is
    // shown.
    applyColors();
    updateGeometry();
}

void TranscriptChatBubble::copyText()
{
    const QString text = m_message.displayText();
    // Nothing to copy is no copy at all: no clipboard change and no toast.
    if (text.trimmed().isEmpty() || !m_copy)
        return;
    // Passed on untrimmed; trimming above serves only the test for blank text.
    m_copy(text);
}

QSize TranscriptChatBubble::sizeHint() const
{
    const QMargins insets = contentInsets();
    // An answer asks for the full width whatever its length, so its bubble does not change width
    // while text streams in.
    int contentWidth = maxWidth;
    if (isUser()) {
        const QFontMetrics metrics(Theme::uiFont(bodyFontSize));
        // The role label sets the least width, measured here in the larger body font, so a
        // one-letter question still has room for it.
        int widest = metrics.horizontalAdvance(m_roleLabel->text());
        for (const QString &line : m_message.text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line) + 2);
        // A widest value of 102 with insets of 12 on both sides gives 126; one of 602 would give
        // 626 and is held at 520.
        contentWidth = std::min(maxWidth, widest + insets.left() + insets.right());
    }
    return {contentWidth, heightForWidth(contentWidth)};
}

int TranscriptChatBubble::heightForWidth(int width) const
{
    // The bubble never grows past maxWidth, so a wider offer is measured at 520, where the text
    // really wraps.
    return m_layout->totalHeightForWidth(std::min(width, maxWidth));
}

void TranscriptChatBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = Theme::shared();
    const bool dark = theme.isDark();
    // The bottom pixel row stays outside the card, leaving room for the shadow drawn one pixel
    // lower.
    const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -1);
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);

    // Painted first, so the card covers all but its lower edge. The alpha is int(10.2) = 10 in
    // light mode and int(25.5) = 25 in dark mode.
    painter.fillPath(shape.translated(0, 1), QColor(0, 0, 0, int(255 * (dark ? 0.1 : 0.04))));
    painter.fillPath(shape, theme.color(palette::surfaceFillColor));
    QColor tint = isUser() ? theme.color(palette::workspaceAccentColor, 0.16) : QColor(255, 255, 255);
    // Leaves a very faint white: 0.28 * 0.04 = 0.0112 in light mode, 0.12 * 0.04 = 0.0048 in dark
    // mode.
    if (!isUser())
        tint.setAlphaF(float((dark ? 0.12 : 0.28) * 0.04));
    painter.fillPath(shape, tint);

    QPainterPath border;
    // Drawn half the 0.7 pen width further in, with the radius reduced to match, so the stroke
    // stays within the card's edge.
    border.addRoundedRect(card.adjusted(0.35, 0.35, -0.35, -0.35), cornerRadius - 0.35, cornerRadius - 0.35);
    painter.setPen(QPen(theme.systemPrimary(0.08), 0.7, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
}

void TranscriptChatBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A question has no button. In an answer of 520 by 100 the button lands at 520 - 24 - 6 = 490
    // and 100 - 24 - 6 = 70.
    if (m_copyButton)
        m_copyButton->move(width() - copyButtonSize - copyPadding, height() - copyButtonSize - copyPadding);
}

} // namespace quendel
