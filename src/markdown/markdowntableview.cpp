#include "markdown/markdowntableview.h"

#include "markdown/citationtextview.h"
#include "markdown/markdownmetrics.h"
#include "ui/design/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace quendel {

MarkdownTableView::MarkdownTableView(const TranscriptMarkdownTable &table, qreal fontSize, const CellFactory &makeCell,
                                     QWidget *parent)
    : QWidget(parent), m_table(table), m_fontSize(fontSize)
{
    const auto alignmentOf = [&](qsizetype column) {
        return table.alignments.isEmpty() ? TranscriptMarkdownTable::ColumnAlignment::Leading
                                          : table.alignments.value(column);
    };
    QList<AskCitationTextView *> header;
    for (qsizetype c = 0; c < table.headers.size(); ++c)
        header.append(makeCell(table.headers.at(c), true, alignmentOf(c), this));
    m_cells.append(header);
    for (const QStringList &row : table.rows) {
        const QStringList cells = markdownmetrics::normalizedRow(table, row);
        QList<AskCitationTextView *> views;
        for (qsizetype c = 0; c < cells.size(); ++c)
            views.append(makeCell(cells.at(c), false, alignmentOf(c), this));
        m_cells.append(views);
    }
}

void MarkdownTableView::layoutFor(qreal availableWidth)
{
    using markdownmetrics::tableCellInset;
    m_widths = markdownmetrics::tableColumnWidths(m_table, availableWidth, m_fontSize);
    m_rowEdges.clear();
    qreal y = 0;
    for (const QList<AskCitationTextView *> &row : std::as_const(m_cells)) {
        m_rowEdges.append(y);
        qreal height = 0;
        for (qsizetype c = 0; c < row.size(); ++c) {
            const int textWidth = std::max(1, int(m_widths.at(c) - 2 * tableCellInset));
            height = std::max(height, qreal(row.at(c)->heightForWidth(textWidth)));
        }
        qreal x = 0;
        for (qsizetype c = 0; c < row.size(); ++c) {
            const int textWidth = std::max(1, int(m_widths.at(c) - 2 * tableCellInset));
            row.at(c)->setGeometry(int(x + tableCellInset), int(y + tableCellInset), textWidth, int(height));
            x += m_widths.at(c);
        }
        y += height + 2 * tableCellInset;
    }
    m_rowEdges.append(y);
    qreal width = 0;
    for (const qreal w : std::as_const(m_widths))
        width += w;
    setFixedSize(int(std::ceil(width)), int(std::ceil(y)));
    update();
}

void MarkdownTableView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = Theme::shared();
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 12, 12);
    painter.setClipPath(shape);
    for (qsizetype r = 0; r + 1 < m_rowEdges.size(); ++r) {
        const QRectF row(0, m_rowEdges.at(r), width(), m_rowEdges.at(r + 1) - m_rowEdges.at(r));
        // The header, then the first, third … body rows.
        const bool header = r == 0;
        const bool tinted = header || (r - 1) % 2 == 0;
        if (tinted)
            painter.fillRect(row, theme.systemPrimary(header ? 0.065 : 0.025));
        painter.fillRect(QRectF(0, row.bottom() - 0.5, width(), 0.5), theme.systemPrimary(0.08));
    }
    painter.setClipping(false);
    painter.setPen(QPen(theme.systemPrimary(0.12), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace quendel
