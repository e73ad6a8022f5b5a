#include "transcripts/reader/rowoffsets.h"

#include "transcripts/reader/rowtextlayout.h"

#include <QFontMetricsF>
#include <bit>
#include <cmath>

namespace quendel {

namespace {

qreal estimatedBand(qsizetype length, qreal textWidth)
{
    static const QFontMetricsF metrics(rowTextFont());
    const qreal lines = std::max(1.0, std::ceil(qreal(length) * metrics.averageCharWidth() / textWidth));
    return std::ceil(lines * metrics.height() + (lines - 1) * rowtext::lineSpacing) + rowtext::topInset
        + rowtext::bottomInset;
}

constexpr std::size_t lowBit(std::size_t index)
{
    return index & (~index + 1);
}

} // namespace

RowOffsets::RowOffsets(const QList<TranscriptUtterance> &utterances, qreal width)
    : m_width(width)
    , m_bands(size_t(utterances.size()))
    , m_tree(size_t(utterances.size()) + 1, 0.0)
    , m_measured(size_t(utterances.size()), false)
    , m_unmeasured(utterances.size())
{
    const qreal textWidth = std::max(width - rowtext::leftInset, 1.0);
    for (size_t row = 0; row < m_bands.size(); ++row) {
        m_bands[row] = estimatedBand(utterances[qsizetype(row)].text.trimmed().size(), textWidth);
        m_total += m_bands[row];
        // Each node passes its sum on to its parent: the tree is built in O(n).
        m_tree[row + 1] += m_bands[row];
        if (const size_t parent = row + 1 + lowBit(row + 1); parent < m_tree.size())
            m_tree[parent] += m_tree[row + 1];
    }
}

void RowOffsets::add(qsizetype row, qreal delta)
{
    for (size_t index = size_t(row) + 1; index < m_tree.size(); index += lowBit(index))
        m_tree[index] += delta;
    m_total += delta;
}

qreal RowOffsets::offset(qsizetype row) const
{
    qreal sum = 1.0;
    for (size_t index = size_t(row); index > 0; index -= lowBit(index))
        sum += m_tree[index];
    return sum;
}

QList<qreal> RowOffsets::offsets() const
{
    QList<qreal> list;
    list.reserve(rowCount() + 1);
    qreal sum = 1.0;
    list.append(sum);
    for (const qreal band : m_bands)
        list.append(sum += band);
    return list;
}

bool RowOffsets::measure(const QList<TranscriptUtterance> &utterances, qsizetype from, qsizetype to)
{
    bool moved = false;
    for (qsizetype row = std::max<qsizetype>(from, 0); row < std::min(to, rowCount()); ++row) {
        if (m_measured[size_t(row)])
            continue;
        m_measured[size_t(row)] = true;
        --m_unmeasured;
        const qreal band = rowBandHeight(utterances[row].text.trimmed(), m_width);
        if (band != m_bands[size_t(row)]) {
            add(row, band - m_bands[size_t(row)]);
            m_bands[size_t(row)] = band;
            moved = true;
        }
    }
    return moved;
}

bool RowOffsets::measureSlice(const QList<TranscriptUtterance> &utterances, qsizetype count)
{
    if (!m_lastRowsTaken) {
        m_lastRowsTaken = true;
        return measure(utterances, rowCount() - count, rowCount());
    }
    while (m_cursor < rowCount() && m_measured[size_t(m_cursor)])
        ++m_cursor;
    const qsizetype from = m_cursor;
    m_cursor = std::min(m_cursor + count, rowCount());
    return measure(utterances, from, m_cursor);
}

void RowOffsets::measureAll(const QList<TranscriptUtterance> &utterances)
{
    if (!isComplete())
        measure(utterances, 0, rowCount());
}

qsizetype RowOffsets::rowAt(qreal y) const
{
    if (m_bands.empty())
        return -1;
    // Descends the tree to the most rows whose bands end at or above `y`: the next row holds it.
    size_t rows = 0;
    qreal end = 1.0;
    for (size_t step = std::bit_floor(m_bands.size()); step > 0; step /= 2) {
        if (rows + step < m_tree.size() && end + m_tree[rows + step] <= y) {
            rows += step;
            end += m_tree[rows];
        }
    }
    return std::min(qsizetype(rows), rowCount() - 1);
}

} // namespace quendel
