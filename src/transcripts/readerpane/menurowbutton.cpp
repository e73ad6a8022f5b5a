/*
 * Draws a popover row and tracks the pointer over it. Enter and leave events set a raw hover flag,
 * isHovered() combines it with the keyboard mode, and both colours derive from that result, so
 * label and fill change together. Subclasses widen the row through trailingWidth() and draw into
 * that space through paintTrailing(); size hint and painting both rely on the same width.
 */
#include "transcripts/readerpane/menurowbutton.h"

#include "ui/design/focusring.h"
#include "ui/design/returnclicks.h"
#include "ui/design/theme.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

MenuRowButton::MenuRowButton(const QString &title, QFont font, QWidget *parent)
    : QAbstractButton(parent)
    , m_font(std::move(font))
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // The keyboard's ring is the application's, along the row's corners.
    setProperty(FocusRing::radiusProperty, cornerRadius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // Hover looks depend on the keyboard mode, which can change without any pointer event, so the
    // row must repaint then too.
    FocusRing::repaintOnModeChange(*this);
}

bool MenuRowButton::isHovered() const
{
    // The raw flag survives keyboard use, so the mark returns once the keyboard mode ends with the
    // pointer still over the row.
    return m_hovered && !FocusRing::keyboardMode();
}

QColor MenuRowButton::labelColor() const
{
    return isHovered() ? QColor(Qt::white) : Theme::shared().color(palette::workspacePrimaryTextColor);
}

QColor MenuRowButton::backgroundColor() const
{
    return isHovered() ? Theme::shared().color(palette::workspaceAccentColor, 0.9) : QColor(Qt::transparent);
}

QSize MenuRowButton::sizeHint() const
{
    // Measured with m_font, the font used for painting, not the widget's own font. A title 100 px
    // wide and 16 px high without a trailing part gives 116 by 28.
    const QFontMetrics metrics(m_font);
    return {2 * horizontalPadding + metrics.horizontalAdvance(text()) + trailingWidth(),
            2 * verticalPadding + metrics.height()};
}

void MenuRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, backgroundColor());
    const QRectF content = QRectF(rect()).adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    // The trailing part takes its width from the title, which is then elided to what remains, so
    // the two do not overlap in a narrow row.
    const QRectF title = content.adjusted(0, 0, -trailingWidth(), 0);
    painter.setFont(m_font);
    painter.setPen(labelColor());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(m_font).elidedText(text(), Qt::ElideRight, int(title.width())));
    paintTrailing(painter, QRectF(title.right(), content.top(), trailingWidth(), content.height()));
}

void MenuRowButton::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void MenuRowButton::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void MenuRowButton::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

void MenuRowButton::keyPressEvent(QKeyEvent *event)
{
    // The base class sees only the keys that clickOnReturn did not handle, so one press is not
    // processed twice.
    if (!clickOnReturn(*this, *event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace quendel
