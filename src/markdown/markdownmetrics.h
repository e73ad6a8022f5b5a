#pragma once

#include "markdown/markdownblock.h"

#include <QList>

namespace quendel::markdownmetrics {

/// Space between blocks, above headings, per list depth, and the least width of a list marker column.
inline constexpr qreal blockSpacing = 14;
inline constexpr qreal headingTopSpace = 6;
inline constexpr qreal listIndentPerDepth = 16;
inline constexpr qreal listMarkerMinimumWidth = 18;
inline constexpr qreal listMarkerSpacing = 8;
/// Width a view assumes until it has been laid out.
inline constexpr qreal defaultAvailableWidth = 320;
inline constexpr qreal tableCellInset = 14;

/// Font size factor of a heading of `level` (1 to 6).
qreal headingScale(int level);
/// A measured width as the view stores it: never below 1.
qreal availableWidthFor(qreal width);
/// √(longest cell of column `column`, at least 1), rows without that cell counting 0.
qreal tableColumnWeight(const TranscriptMarkdownTable &table, int column);
/// One width per header cell: at least max(140 × fontSize / 17, 140), the spare width shared by the weights.
QList<qreal> tableColumnWidths(const TranscriptMarkdownTable &table, qreal availableWidth, qreal fontSize);
/// A body row cut or padded with empty cells to the header's length.
QStringList normalizedRow(const TranscriptMarkdownTable &table, const QStringList &row);

} // namespace quendel::markdownmetrics
