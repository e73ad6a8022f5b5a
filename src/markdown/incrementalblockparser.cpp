#include "markdown/incrementalblockparser.h"

namespace quendel {

qsizetype IncrementalBlockParser::setText(const QString &text)
{
    QString normalized = markdown::normalizedLineBreaks(text);
    const qsizetype shorter = std::min(normalized.size(), m_text.size());
    const auto [mismatch, unused] = std::mismatch(m_text.cbegin(), m_text.cbegin() + shorter, normalized.cbegin());
    const qsizetype common = mismatch - m_text.cbegin();
    if (common == m_text.size() && common == normalized.size())
        return m_parsed.blocks.size();

    // The last block starting at or before the change, then the one before it; blocks parsed from one
    // line (the parts of a long table) are parsed again together.
    const auto &starts = m_parsed.starts;
    const auto firstFromItsLine = [&](qsizetype index) {
        while (index > 0 && starts.at(index - 1) == starts.at(index))
            --index;
        return index;
    };
    const qsizetype touched = std::upper_bound(starts.cbegin(), starts.cend(), common) - starts.cbegin() - 1;
    const qsizetype keep = std::max<qsizetype>(firstFromItsLine(firstFromItsLine(touched) - 1), 0);
    const qsizetype from = keep < starts.size() ? starts.at(keep) : 0;
    markdown::ParsedBlocks tail = markdown::parseNormalizedBlocks(normalized, keep == 0 ? 0 : from);
    m_parsed.blocks.resize(keep);
    m_parsed.starts.resize(keep);
    m_parsed.blocks.append(tail.blocks);
    m_parsed.starts.append(tail.starts);
    m_text = std::move(normalized);
    return keep;
}

} // namespace quendel
