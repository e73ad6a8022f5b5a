#include "markdown/markdownmetrics.h"

#include <cmath>

namespace quendel::markdownmetrics {

qreal headingScale(int level)
{
    if (level <= 1)
        return 1.45;
    return level == 2 ? 1.25 : 1.08;
}

qreal availableWidthFor(qreal width) { return std::max(width, qreal(1)); }

qreal tableColumnWeight(const TranscriptMarkdownTable &table, int column)
{
    qsizetype longest = column < table.headers.size() ? table.headers.at(column).size() : 0;
    for (const QStringList &row : table.rows) {
        if (column < row.size())
            longest = std::max(longest, row.at(column).size());
    }
    return std::sqrt(qreal(std::max<qsizetype>(longest, 1)));
}

QList<qreal> tableColumnWidths(const TranscriptMarkdownTable &table, qreal availableWidth, qreal fontSize,
                               const QList<qreal> &leastWidths)
{
    const int columns = int(table.headers.size());
    const qreal minimum = std::max(140 * fontSize / 17, qreal(140));
    QList<qreal> floors(columns, minimum);
    if (columns * minimum > availableWidth && leastWidths.size() == columns)
        floors = leastWidths;
    qreal floorTotal = 0;
    for (const qreal floor : std::as_const(floors))
        floorTotal += floor;
    const qreal spare = std::max(availableWidth - floorTotal, qreal(0));
    QList<qreal> weights;
    qreal total = 0;
    for (int column = 0; column < columns; ++column) {
        weights.append(tableColumnWeight(table, column));
        total += weights.last();
    }
    total = std::max(total, qreal(1));
    QList<qreal> widths;
    for (int column = 0; column < columns; ++column)
        widths.append(floors.at(column) + spare * weights.at(column) / total);
    return widths;
}

QStringList normalizedRow(const TranscriptMarkdownTable &table, const QStringList &row)
{
    QStringList cells = row.mid(0, table.headers.size());
    while (cells.size() < table.headers.size())
        cells.append(QString());
    return cells;
}

} // namespace quendel::markdownmetrics
