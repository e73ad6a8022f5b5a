#include "markdown/citationtextview.h"

#include "markdown/textrunpainter.h"
#include "ui/design/palette.h"
#include "ui/design/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quendel {

AskCitationTextView::AskCitationTextView(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&m_hover, &PillHoverAnimation::changed, this, qOverload<>(&QWidget::update));
}

void AskCitationTextView::render(const AttributedText &text, Qt::Alignment alignment, qreal fontSize,
                                 QFont::Weight weight, qreal lineSpacing)
{
    if (m_answer && *m_answer == text && m_fontSize == fontSize && m_weight == weight && m_alignment == alignment
        && m_lineSpacing == lineSpacing)
        return;
    m_answer = text;
    m_fontSize = fontSize;
    m_weight = weight;
    m_alignment = alignment;
    m_lineSpacing = lineSpacing;

    QFont body = Theme::uiFont(fontSize, weight);
    if (testAttribute(Qt::WA_SetFont)) // a face chosen for this view wins over the interface face
        body.setFamilies(font().families());
    const TextStyle style{body, Theme::shared().color(palette::workspaceAccentColor)};
    const auto [start, end] = selection();
    m_layout.setContent(renderAttributedText(text, style), body, alignment, lineSpacing);
    m_layout.layout(laidOutWidth());
    const int length = int(m_layout.content().text.size());
    if (end > start && end <= length)
        setSelection(start, end);
    else
        setSelection(0, 0);
    m_hover.reset();
    updateGeometry();
    update();
}

QSizeF AskCitationTextView::measuredSize(std::optional<qreal> width) const
{
    const qreal proposed = width.value_or(laidOutWidth());
    const qreal w = std::max(proposed, qreal(1));
    return {w, m_layout.measureHeight(w)};
}

int AskCitationTextView::heightForWidth(int width) const { return int(measuredSize(width).height()); }

QSize AskCitationTextView::sizeHint() const { return measuredSize(std::nullopt).toSize(); }

void AskCitationTextView::setSelection(int start, int end)
{
    m_anchor = start;
    m_position = end;
    update();
}

QString AskCitationTextView::selectedText() const
{
    const auto [start, end] = selection();
    return m_layout.textBetween(start, end);
}

qreal AskCitationTextView::laidOutWidth() const
{
    // A widget never shown nor sized still reports Qt's default 640 px.
    return (isVisible() || testAttribute(Qt::WA_Resized)) && width() > 0 ? width() : RichTextLayout::defaultWidth;
}

void AskCitationTextView::setHoveredPill(int index) { m_hover.setHovered(index, !m_reduceMotion && isVisible()); }

void AskCitationTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTextRun(painter, m_layout, QPointF(0, 0), palette(), selection(),
                 [this](int pill) { return m_hover.highlight(pill); });
}

void AskCitationTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layout.layout(width());
}

void AskCitationTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressPoint = event->position();
    m_dragging = false;
    const int position = m_layout.cursorAt(event->position());
    setSelection(position, position);
}

void AskCitationTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        m_dragging = m_dragging || (event->position() - m_pressPoint).manhattanLength() > 3;
        if (m_dragging) {
            m_position = m_layout.cursorAt(event->position());
            update();
        }
    }
    setHoveredPill(m_layout.pillAt(event->position()));
    updateCursor(event->position());
}

void AskCitationTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_dragging)
        return;
    const int pill = m_layout.pillAt(event->position());
    const QString link = pill >= 0 ? m_layout.content().linkAt(m_layout.content().pills.at(pill).start)
                                   : m_layout.linkAt(event->position());
    if (!link.isEmpty() && m_openLink)
        m_openLink(link);
}

void AskCitationTextView::updateCursor(QPointF point)
{
    const bool overLink = m_layout.pillAt(point) >= 0 || !m_layout.linkAt(point).isEmpty();
    setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void AskCitationTextView::leaveEvent(QEvent *event)
{
    setHoveredPill(-1);
    QWidget::leaveEvent(event);
}

void AskCitationTextView::hideEvent(QHideEvent *event)
{
    m_hover.reset();
    QWidget::hideEvent(event);
}

void AskCitationTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy) && selection().second > selection().first)
        QGuiApplication::clipboard()->setText(selectedText());
    else if (event->matches(QKeySequence::SelectAll))
        setSelection(0, int(m_layout.content().text.size()));
    else
        QWidget::keyPressEvent(event);
}

} // namespace quendel
