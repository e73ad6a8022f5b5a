#pragma once

#include "api/models/transcriptutterance.h"

#include <QList>
#include <vector>

namespace quendel {

/// The offsets of a document's rows at one width: offsets[0] = 1 and each row adds its band,
/// ceil(text height) + 36. A row is first estimated from its length and measured with the shared
/// row text layout when it is about to be shown or when a background slice reaches it, so a long
/// transcript paints before every row has been measured.
class RowOffsets {
public:
    RowOffsets(const QList<TranscriptUtterance> &utterances, qreal width);

    qreal width() const { return m_width; }
    const QList<qreal> &offsets() const { return m_offsets; }
    bool isComplete() const { return m_unmeasured == 0; }
    bool isMeasured(qsizetype row) const { return m_measured[size_t(row)]; }

    /// Measures the rows in [from, to) not measured yet; returns whether any offset moved.
    bool measure(const QList<TranscriptUtterance> &utterances, qsizetype from, qsizetype to);
    /// Measures up to `count` more rows in order; returns whether any offset moved.
    bool measureSlice(const QList<TranscriptUtterance> &utterances, qsizetype count);
    void measureAll(const QList<TranscriptUtterance> &utterances);

    /// The row whose band holds `y` (the first or last row beyond the ends); -1 without rows.
    qsizetype rowAt(qreal y) const;

private:
    void rebuild(qsizetype from);

    qreal m_width;
    std::vector<qreal> m_bands;
    std::vector<bool> m_measured;
    QList<qreal> m_offsets;
    qsizetype m_unmeasured = 0;
    qsizetype m_cursor = 0;
};

} // namespace quendel
