#pragma once

#include "api/models/transcriptutterance.h"

#include <QList>
#include <vector>

namespace quendel {

/// The offsets of a document's rows at one width: the first row starts at 1 and each row adds its
/// band, ceil(text height) + 36. A row is first estimated from its length and measured with the shared
/// row text layout when it is about to be shown or when a background slice reaches it, so a long
/// transcript paints before every row has been measured. Background slices take the last rows first,
/// so a jump to the end finds them measured, then go on from the top.
///
/// Bands are kept in a Fenwick tree: measuring a row and finding a row's offset or the row at a y both
/// cost O(log n), wherever the row lies, so a slice never rewrites the offsets of every row below it.
class RowOffsets {
public:
    RowOffsets(const QList<TranscriptUtterance> &utterances, qreal width);

    qreal width() const { return m_width; }
    qsizetype rowCount() const { return qsizetype(m_bands.size()); }
    /// The document y at which `row` starts; `rowCount()` gives the end of the last row.
    qreal offset(qsizetype row) const;
    qreal band(qsizetype row) const { return m_bands[size_t(row)]; }
    /// The end of the last row: the document's height.
    qreal total() const { return m_total; }
    /// Every offset, one more than the rows.
    QList<qreal> offsets() const;
    bool isComplete() const { return m_unmeasured == 0; }
    bool isMeasured(qsizetype row) const { return m_measured[size_t(row)]; }

    /// Measures the rows in [from, to) not measured yet; returns whether any offset moved.
    bool measure(const QList<TranscriptUtterance> &utterances, qsizetype from, qsizetype to);
    /// Measures up to `count` more rows (the last ones first); returns whether any offset moved.
    bool measureSlice(const QList<TranscriptUtterance> &utterances, qsizetype count);
    void measureAll(const QList<TranscriptUtterance> &utterances);

    /// The row whose band holds `y` (the first or last row beyond the ends); -1 without rows.
    qsizetype rowAt(qreal y) const;

private:
    void add(qsizetype row, qreal delta);

    qreal m_width;
    std::vector<qreal> m_bands;
    // Fenwick tree over the bands: m_tree[i] sums the bands of rows [i - lowbit(i), i).
    std::vector<qreal> m_tree;
    qreal m_total = 1.0;
    std::vector<bool> m_measured;
    qsizetype m_unmeasured = 0;
    qsizetype m_cursor = 0;
    bool m_lastRowsTaken = false;
};

} // namespace quendel
