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
/// One width per header cell: at least max(140 × fontSize / 17, 140), the spare width shared by the
/// weights. When those widths do not fit but `leastWidths` (what each column needs to wrap its cells
/// without breaking a word) do, each column gets its least width and the spare is shared the same
/// way; when even those do not fit, the least widths (the table then scrolls). No `leastWidths`: the
/// 140 floor stands for them.
QList<qreal> tableColumnWidths(const TranscriptMarkdownTable &table, qreal availableWidth, qreal fontSize,
                               const QList<qreal> &leastWidths = {});
/// A body row cut or padded with empty cells to the header's length.
QStringList normalizedRow(const TranscriptMarkdownTable &table, const QStringList &row);

} // namespace quendel::markdownmetrics
