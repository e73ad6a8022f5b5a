/*
 * Draws one selectable row by hand on top of a checkable button: the checked state of the base
 * class is the choice, and hover is tracked here from enter and leave events. Each paint gathers
 * these states and the theme into a style object, which supplies the frame's colors and the
 * opacity. Measuring and painting share one text rectangle and one font, so the height reported to
 * a layout and the space used for the name stay consistent.
 */
#include "collections/collectionsuggestionbutton.h"

#include "ui/design/focusring.h"
#include "ui/design/mnemonicsafe.h"
#include "ui/design/palette.h"
#include "ui/design/plaintext.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace quendel {

namespace {

constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 12;
constexpr int spacing = 12;
constexpr int symbolColumn = 24;
constexpr qreal symbolSize = 17;

QFont nameFont()
{
    return Theme::uiFont(13, QFont::Medium);
}

} // namespace

CollectionSuggestionButton::CollectionSuggestionButton(QString uuid, const QString &name, QWidget *parent)
    : QAbstractButton(parent)
    , m_uuid(std::move(uuid))
    , m_name(name)
{
    setText(mnemonicSafe(name));
    setToolTip(plainRichText(name));
    setAccessibleName(name);
    // Checkable has to come first, because setChecked does nothing on a button that is not
    // checkable. The row starts out chosen, so the first click deselects it.
    setCheckable(true);
    setChecked(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The keyboard's ring is the application's, along the button's corners.
    setProperty(FocusRing::radiusProperty, CollectionSuggestionButtonStyle::cornerRadius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colors are looked up while painting, so a theme change needs only a repaint.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

CollectionSuggestionButtonStyle CollectionSuggestionButton::currentStyle() const
{
    Theme &theme = Theme::shared();
    CollectionSuggestionButtonStyle style;
    style.isSelected = isChosen();
    style.colorScheme = theme.scheme();
    style.increasedContrast = theme.appearance().increasedContrast();
    style.isEnabled = isEnabled();
    style.isHovered = m_hovered;
    style.isPressed = isDown();
    return style;
}

// The name sits between two equal margins of 14 + 24 + 12 = 50, one for each symbol column.
// QRect::right() is left plus width minus 1, so a width of 400 gives 349 - 50 = 299 for the text.
// The clamp keeps a narrow row from producing a negative width.
QRect CollectionSuggestionButton::nameRect(const QRect &bounds) const
{
    const int left = bounds.left() + horizontalPadding + symbolColumn + spacing;
    const int right = bounds.right() - horizontalPadding - symbolColumn - spacing;
    return QRect(left, bounds.top() + verticalPadding, qMax(0, right - left), bounds.height() - 2 * verticalPadding);
}

int CollectionSuggestionButton::heightForWidth(int width) const
{
    const QRect text = nameRect(QRect(0, 0, width, 1000));
    const QFontMetrics metrics(nameFont());
    // A name wider than the text rectangle counts as two lines, the most that painting will use.
    // With a line spacing of 18, one line needs 42 and is raised to the minimum of 52, while two
    // lines need 60.
    const int lines = metrics.horizontalAdvance(m_name) > text.width() ? 2 : 1;
    return qMax(CollectionSuggestionButtonStyle::minimumHeight, 2 * verticalPadding + lines * metrics.lineSpacing());
}

QSize CollectionSuggestionButton::sizeHint() const
{
    return {400, heightForWidth(400)};
}

void CollectionSuggestionButton::paintEvent(QPaintEvent *)
{
    const CollectionSuggestionButtonStyle style = currentStyle();
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(style.opacity());
    // The half-pixel inset keeps the 1-wide border, which is centered on its path, inside the
    // widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, CollectionSuggestionButtonStyle::cornerRadius, CollectionSuggestionButtonStyle::cornerRadius);
    painter.fillPath(shape, style.fill());
    painter.setPen(QPen(style.border(), 1));
    painter.drawPath(shape);

    const QColor tint = isChosen() ? theme.color(palette::workspaceAccentColor)
                                   : theme.color(palette::workspaceSecondaryTextColor);
    const QRectF leading(horizontalPadding, 0, symbolColumn, height());
    symbols::paint(painter, leading, QStringLiteral("folder"), tint, symbolSize);
    const QRectF trailing(width() - horizontalPadding - symbolColumn, 0, symbolColumn, height());
    symbols::paint(painter, trailing, isChosen() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                   tint, symbolSize);

    painter.setFont(nameFont());
    painter.setPen(theme.color(palette::workspacePrimaryTextColor));
    const QRect textRect = nameRect(rect());
    const QFontMetrics metrics(nameFont());
    // At most two lines: the second is elided when the name needs more.
    QTextLayout layout(m_name, nameFont());
    layout.beginLayout();
    QStringList lines;
    int start = 0;
    for (int line = 0; line < 2; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid())
            break;
        textLine.setLineWidth(textRect.width());
        start = textLine.textStart();
        // The second line takes everything left from its start, not only what the layout placed
        // there, so the elision can show that text was cut off.
        lines << (line == 1 ? metrics.elidedText(m_name.mid(start), Qt::ElideRight, textRect.width())
                            : m_name.mid(start, textLine.textLength()));
    }
    layout.endLayout();
    const int blockHeight = int(lines.size()) * metrics.lineSpacing();
    int y = textRect.top() + (textRect.height() - blockHeight) / 2;
    for (const QString &line : std::as_const(lines)) {
        // Trimming drops the space left over at a wrap point.
        painter.drawText(QRect(textRect.left(), y, textRect.width(), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter, line.trimmed());
        y += metrics.lineSpacing();
    }
}

void CollectionSuggestionButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CollectionSuggestionButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace quendel
