/*
 * Measures and paints a one-line chip by hand, with the symbol at the left, the count and chevron
 * at the right and the title in the space between. The size hint and the painting add up the same
 * constants, font and count text, so a change to one needs the same change in the other. Both
 * setters ask for a new layout as well as a repaint.
 */
#include "window/transcriptcollectionchip.h"

#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"

#include <QFontMetrics>
#include <QPainter>

namespace quendel {

namespace {

constexpr int spacing = 8;
constexpr qreal symbolSize = 13;
constexpr qreal chevronSize = 10;

QFont chipFont()
{
    return Theme::uiFont(13);
}

// An empty result stands for no count, and then neither its width nor its gap is reserved.
QString countText(const CollectionChipContent &content)
{
    return content.extraCount.value_or(QString());
}

} // namespace

TranscriptCollectionChip::TranscriptCollectionChip(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("TranscriptCollectionChip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void TranscriptCollectionChip::setContent(const CollectionChipContent &content)
{
    m_content = content;
    setToolTip(plainRichText(content.helpText));
    setAccessibleName(countText(content).isEmpty() ? content.title : content.title + QLatin1Char(' ') + countText(content));
    updateGeometry();
    update();
}

void TranscriptCollectionChip::setOpensMenu(bool opensMenu)
{
    m_opensMenu = opensMenu;
    // The plain chip only shows; it takes neither clicks nor focus.
    setAttribute(Qt::WA_TransparentForMouseEvents, !opensMenu);
    setFocusPolicy(opensMenu ? Qt::TabFocus : Qt::NoFocus);
    setCursor(opensMenu ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
    update();
}

QSize TranscriptCollectionChip::sizeHint() const
{
    const QFontMetrics metrics(chipFont());
    int width = int(symbolSize) + spacing + metrics.horizontalAdvance(m_content.title);
    if (!countText(m_content).isEmpty())
        width += spacing + metrics.horizontalAdvance(countText(m_content));
    if (m_opensMenu)
        width += spacing + int(chevronSize);
    // With a title 60 wide, a count 20 wide and the chevron, the parts make 13 + 8 + 60 + 8 + 20 +
    // 8 + 10 = 127, and the 4 spare units bring it to 131.
    return {width + 4, std::max(minimumHeight, metrics.height())};
}

QSize TranscriptCollectionChip::minimumSizeHint() const
{
    // Far below the preferred width on purpose: a narrow header can squeeze the chip, and the
    // title is elided.
    return {int(symbolSize) + spacing + 24, minimumHeight};
}

void TranscriptCollectionChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = Theme::shared().color(palette::workspaceSecondaryTextColor);
    const QFontMetrics metrics(chipFont());
    const qreal middle = height() / 2.0;
    symbols::paint(painter, QRectF(0, middle - symbolSize / 2, symbolSize, symbolSize), m_content.symbolName, color,
                   symbolSize);
    // The right edge of the free space, moved left past the chevron, then the count, and a gap
    // after each. Both keep their full width, so the title alone gives way.
    qreal right = width();
    if (m_opensMenu) {
        right -= chevronSize;
        symbols::paint(painter, QRectF(right, middle - chevronSize / 2, chevronSize, chevronSize),
                       QStringLiteral("chevron.down"), color, chevronSize);
        right -= spacing;
    }
    painter.setFont(chipFont());
    painter.setPen(color);
    const QString count = countText(m_content);
    if (!count.isEmpty()) {
        const int countWidth = metrics.horizontalAdvance(count);
        right -= countWidth;
        painter.drawText(QRectF(right, 0, countWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, count);
        right -= spacing;
    }
    const qreal left = symbolSize + spacing;
    // At the minimum width of 45, a chevron and a count 20 wide take the right edge to -1 while
    // the left is 21; the clamp makes that a width of 0.
    const QRectF title(left, 0, std::max<qreal>(0, right - left), height());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(m_content.title, Qt::ElideRight, int(title.width())));
}

} // namespace quendel
