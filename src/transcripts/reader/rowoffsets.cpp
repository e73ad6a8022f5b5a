#include "transcripts/reader/rowoffsets.h"

#include "transcripts/reader/rowtextlayout.h"

#include <QFontMetricsF>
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

} // namespace

RowOffsets::RowOffsets(const QList<TranscriptUtterance> &utterances, qreal width)
    : m_width(width)
    , m_bands(size_t(utterances.size()))
    , m_measured(size_t(utterances.size()), false)
    , m_unmeasured(utterances.size())
{
    const qreal textWidth = std::max(width - rowtext::leftInset, 1.0);
    for (size_t row = 0; row < m_bands.size(); ++row)
        m_bands[row] = estimatedBand(utterances[qsizetype(row)].text.trimmed().size(), textWidth);
    m_offsets.resize(utterances.size() + 1);
    m_offsets[0] = 1.0;
    rebuild(0);
}

void RowOffsets::rebuild(qsizetype from)
{
    for (qsizetype row = from; row < qsizetype(m_bands.size()); ++row)
        m_offsets[row + 1] = m_offsets[row] + m_bands[size_t(row)];
}

bool RowOffsets::measure(const QList<TranscriptUtterance> &utterances, qsizetype from, qsizetype to)
{
    qsizetype firstMoved = -1;
    for (qsizetype row = std::max<qsizetype>(from, 0); row < std::min<qsizetype>(to, qsizetype(m_bands.size())); ++row) {
        if (m_measured[size_t(row)])
            continue;
        m_measured[size_t(row)] = true;
        --m_unmeasured;
        const qreal band = rowBandHeight(utterances[row].text.trimmed(), m_width);
        if (band != m_bands[size_t(row)]) {
            m_bands[size_t(row)] = band;
            if (firstMoved < 0)
                firstMoved = row;
        }
    }
    if (firstMoved >= 0)
        rebuild(firstMoved);
    return firstMoved >= 0;
}

bool RowOffsets::measureSlice(const QList<TranscriptUtterance> &utterances, qsizetype count)
{
    while (m_cursor < qsizetype(m_bands.size()) && m_measured[size_t(m_cursor)])
        ++m_cursor;
    const qsizetype from = m_cursor;
    m_cursor = std::min<qsizetype>(m_cursor + count, qsizetype(m_bands.size()));
    return measure(utterances, from, m_cursor);
}

void RowOffsets::measureAll(const QList<TranscriptUtterance> &utterances)
{
    if (!isComplete())
        measure(utterances, 0, qsizetype(m_bands.size()));
}

qsizetype RowOffsets::rowAt(qreal y) const
{
    const qsizetype count = qsizetype(m_bands.size());
    if (count == 0)
        return -1;
    qsizetype lo = 0;
    qsizetype hi = count - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (y >= m_offsets[mid + 1])
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace quendel
