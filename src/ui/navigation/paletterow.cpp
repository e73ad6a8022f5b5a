#include "ui/navigation/paletterow.h"

#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace quendel {
namespace {

/// The highlight of the selected row: (0.22, 0.235, 0.295) dark, (0.84, 0.86, 0.96) light.
constexpr DynamicColor selectedRowColor = palette::selectedItemFillColor;
constexpr int padding = 12;
constexpr int iconWidth = 20;

} // namespace

PaletteRow::PaletteRow(int index, const QString &symbol, const QString &title, const QString &detail, QWidget *parent)
    : QAbstractButton(parent)
    , m_index(index)
    , m_symbol(symbol)
    , m_title(title)
    , m_detail(detail)
{
    setAccessibleName(detail.isEmpty() ? title : title + QStringLiteral(", ") + detail);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void PaletteRow::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

QSize PaletteRow::sizeHint() const
{
    return {200, QFontMetrics(Theme::uiFont(13)).height() + 2 * padding};
}

void PaletteRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = Theme::shared();
    if (m_highlighted) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, theme.color(selectedRowColor));
    }
    const QRect content = rect().adjusted(padding, padding, -padding, -padding);
    const QColor secondary = theme.color(palette::workspaceSecondaryTextColor);
    symbols::paint(painter, QRectF(content.left(), content.top(), iconWidth, content.height()), m_symbol, secondary, 13);
    int right = content.right();
    if (!m_detail.isEmpty()) {
        const QFont detailFont = Theme::uiFont(12);
        const int detailWidth = QFontMetrics(detailFont).horizontalAdvance(m_detail);
        painter.setFont(detailFont);
        painter.setPen(secondary);
        painter.drawText(QRect(right - detailWidth, content.top(), detailWidth + 1, content.height()),
                         Qt::AlignVCenter | Qt::AlignRight, m_detail);
        right -= detailWidth + 8;
    }
    const QFont titleFont = Theme::uiFont(13);
    painter.setFont(titleFont);
    painter.setPen(theme.color(palette::workspacePrimaryTextColor));
    const QRect titleBox(content.left() + iconWidth + 12, content.top(), right - content.left() - iconWidth - 12,
                         content.height());
    painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(titleFont).elidedText(m_title, Qt::ElideRight, titleBox.width()));
}

void PaletteRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    Q_EMIT hovered(m_index);
}

} // namespace quendel
