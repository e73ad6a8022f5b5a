#include "markdown/markdowndocumentlayout.h"

#include "markdown/markdownmetrics.h"

namespace quendel {

MarkdownDocumentLayout::MarkdownDocumentLayout(MarkdownStyle style)
    : MarkdownDocumentLayout(style, RunStyles::current(style))
{
}

MarkdownDocumentLayout::MarkdownDocumentLayout(MarkdownStyle style, RunStyles runStyles, int quoteDepth)
    : m_style(std::move(style)), m_runStyles(std::move(runStyles)), m_quoteDepth(quoteDepth)
{
}

qsizetype MarkdownDocumentLayout::setText(const QString &text)
{
    PreparedMarkdown prepared{std::move(m_parser), 0, {}, {}};
    prepared.changed = prepared.parser.setText(text);
    return adopt(std::move(prepared));
}

std::function<PreparedMarkdown()> MarkdownDocumentLayout::preparation(const QString &text) const
{
    return [parser = m_parser, style = m_style, runStyles = m_runStyles, depth = m_quoteDepth, text]() mutable {
        return prepare(std::move(parser), text, style, runStyles, depth);
    };
}

PreparedMarkdown MarkdownDocumentLayout::prepare(IncrementalBlockParser parser, const QString &text,
                                                 const MarkdownStyle &style, const RunStyles &runStyles, int quoteDepth)
{
    PreparedMarkdown prepared{std::move(parser), 0, {}, {}};
    prepared.changed = prepared.parser.setText(text);
    const QList<MarkdownBlock> &blocks = prepared.parser.blocks();
    for (qsizetype i = prepared.changed; i < blocks.size(); ++i) {
        const MarkdownBlock &block = blocks.at(i);
        if (block.text.size() < renderedAheadCharacters)
            continue;
        if (block.kind == MarkdownBlock::Kind::Quote && quoteDepth + 1 < markdown::deepestQuote)
            prepared.quoted.insert(i, std::make_shared<PreparedMarkdown>(
                                          prepare({}, block.text, style, runStyles, quoteDepth + 1)));
        else if (std::optional<RenderedText> rendered = renderedBlockText(block, style, runStyles, quoteDepth))
            prepared.rendered.insert(i, std::move(*rendered));
    }
    return prepared;
}

qsizetype MarkdownDocumentLayout::adopt(PreparedMarkdown prepared)
{
    m_parser = std::move(prepared.parser);
    const QList<MarkdownBlock> &blocks = m_parser.blocks();
    // Re-parsed blocks that came out the same keep their layout.
    qsizetype first = prepared.changed;
    while (first < qsizetype(m_blocks.size()) && first < blocks.size() && m_blocks.at(first)
           && m_blocks.at(first)->block() == blocks.at(first))
        ++first;
    const auto renderedAhead = [&](qsizetype index) {
        const auto it = prepared.rendered.constFind(index);
        return it == prepared.rendered.cend() ? nullptr : &*it;
    };
    // Blocks are made ready when first laid out: a long text costs nothing until it is shown. A block
    // that grew (the end of a streamed answer) keeps its layout, which lays out only what was added.
    for (qsizetype i = first; i < qsizetype(m_blocks.size()); ++i) {
        if (i >= blocks.size() || !m_blocks.at(i) || !m_blocks.at(i)->continueWith(blocks.at(i), renderedAhead(i)))
            m_blocks.at(i).reset();
    }
    m_blocks.resize(blocks.size());
    // What was made ready ahead is taken now, before it is gone.
    QList<qsizetype> ready = prepared.rendered.keys() + prepared.quoted.keys();
    for (const qsizetype i : std::as_const(ready)) {
        if (i >= first && !m_blocks.at(i))
            m_blocks.at(i) = std::make_unique<MarkdownBlockLayout>(blocks.at(i), m_style, m_runStyles, m_quoteDepth,
                                                                   renderedAhead(i), prepared.quoted.value(i).get());
    }
    unplaceFrom(first);
    m_laidOutBlocks = 0;
    return first;
}

void MarkdownDocumentLayout::rebuild()
{
    m_blocks.clear();
    m_runStyles = RunStyles::current(m_style);
    m_blocks.resize(m_parser.blocks().size());
    unplaceFrom(0);
    m_laidOutBlocks = 0;
}

void MarkdownDocumentLayout::unplaceFrom(qsizetype index)
{
    if (index >= m_tops.size())
        return;
    ++m_generation;
    m_runsKept = std::min(m_runsKept, m_firstRuns.at(index));
    m_content.runs.resize(m_firstRuns.at(index));
    m_content.regions.resize(m_firstRegions.at(index));
    m_tops.resize(index);
    m_firstRuns.resize(index);
    m_firstRegions.resize(index);
}

qreal MarkdownDocumentLayout::layout(qreal width)
{
    layoutUntil(width, QDeadlineTimer(QDeadlineTimer::Forever));
    return m_height;
}

bool MarkdownDocumentLayout::layoutUntil(qreal width, const QDeadlineTimer &deadline)
{
    width = markdownmetrics::availableWidthFor(width);
    if (width != m_width) {
        m_width = width;
        m_laidOutBlocks = 0;
        unplaceFrom(0);
    }
    const qsizetype count = qsizetype(m_blocks.size());
    qreal y = m_tops.isEmpty() ? 0 : m_tops.constLast() + m_blocks.at(m_tops.size() - 1)->height();
    const qsizetype firstToPlace = m_tops.size();
    for (qsizetype i = firstToPlace; i < count; ++i) {
        if (i > firstToPlace && deadline.hasExpired())
            break;
        std::unique_ptr<MarkdownBlockLayout> &slot = m_blocks.at(i);
        if (!slot)
            slot = std::make_unique<MarkdownBlockLayout>(m_parser.blocks().at(i), m_style, m_runStyles, m_quoteDepth);
        MarkdownBlockLayout &block = *slot;
        if (i > 0)
            y += markdownmetrics::blockSpacing;
        // A long block may take several slices; it is placed once laid out whole.
        const bool fresh = block.laidOutWidth() != width;
        if (!block.layoutUntil(width, deadline))
            break;
        if (fresh)
            ++m_laidOutBlocks;
        const qreal height = block.height();
        m_tops.append(y);
        m_firstRuns.append(m_content.runs.size());
        m_firstRegions.append(m_content.regions.size());
        block.place(QPointF(0, y), int(i), m_content);
        ++m_generation;
        y += height;
    }
    m_height = std::ceil(y);
    return isComplete();
}

qreal MarkdownDocumentLayout::estimatedHeight() const
{
    if (isComplete())
        return m_height;
    const QList<MarkdownBlock> &blocks = m_parser.blocks();
    qsizetype placedCharacters = 0;
    qsizetype allCharacters = 0;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        allCharacters += blocks.at(i).text.size() + 1;
        if (i < m_tops.size())
            placedCharacters = allCharacters;
    }
    // The rest at the placed blocks' height per character, each block with the spacing that follows
    // it (a first slice of one block has none yet); before any, a line of 80 characters per 20 px.
    if (placedCharacters == 0 || m_height <= 0)
        return std::ceil(qreal(allCharacters) * 0.25);
    const qreal spacing = markdownmetrics::blockSpacing;
    return std::ceil((m_height + spacing) * qreal(allCharacters) / qreal(placedCharacters) - spacing);
}

qsizetype MarkdownDocumentLayout::takeRunsKept() { return std::exchange(m_runsKept, m_content.runs.size()); }

std::pair<qsizetype, qsizetype> MarkdownDocumentLayout::runsOfBlock(qsizetype index) const
{
    const qsizetype end = index + 1 < m_firstRuns.size() ? m_firstRuns.at(index + 1) : m_content.runs.size();
    return {m_firstRuns.at(index), end};
}

void MarkdownDocumentLayout::place(QPointF origin, int blockIndex, PlacedContent &content) const
{
    for (qsizetype i = 0; i < m_tops.size(); ++i)
        m_blocks.at(i)->place(origin + QPointF(0, m_tops.at(i)), blockIndex, content);
}

std::pair<qsizetype, qsizetype> MarkdownDocumentLayout::blocksBetween(qreal top, qreal bottom) const
{
    // The first block ending below `top`, up to the first starting at or below `bottom`.
    qsizetype first = std::upper_bound(m_tops.cbegin(), m_tops.cend(), top) - m_tops.cbegin();
    if (first > 0 && m_tops.at(first - 1) + m_blocks.at(first - 1)->height() > top)
        --first;
    const qsizetype end = std::lower_bound(m_tops.cbegin(), m_tops.cend(), bottom) - m_tops.cbegin();
    return {first, std::max(first, end)};
}

void MarkdownDocumentLayout::paint(QPainter &painter, QPointF origin, const QRectF &area, const ScrollOffsets &offsets) const
{
    const auto [first, end] = blocksBetween(area.top(), area.bottom());
    for (qsizetype i = first; i < end; ++i)
        m_blocks.at(i)->paint(painter, origin + QPointF(0, m_tops.at(i)), offsets);
}

} // namespace quendel
