#pragma once

#include "markdown/incrementalblockparser.h"
#include "markdown/markdownblocklayout.h"
#include "markdown/preparedmarkdown.h"

#include <QDeadlineTimer>
#include <functional>

namespace quendel {

/// A Markdown text laid out block by block, 14 px apart, at one width. A new text keeps the
/// layouts of the blocks it leaves unchanged, so a growing answer lays out only its last block.
/// A long text can be laid out a slice at a time from the top (`layoutUntil`); a block is made
/// ready (its inline text parsed) only when it is first laid out.
class MarkdownDocumentLayout {
public:
    /// Blocks at least this long are made ready ahead by a preparation.
    static constexpr qsizetype renderedAheadCharacters = 4096;

    /// In the current theme's fonts and colours.
    explicit MarkdownDocumentLayout(MarkdownStyle style);
    /// `quoteDepth` is how many quotes hold this text (0 for a whole text).
    MarkdownDocumentLayout(MarkdownStyle style, RunStyles runStyles, int quoteDepth = 0);
    MarkdownDocumentLayout(const MarkdownDocumentLayout &) = delete;
    MarkdownDocumentLayout &operator=(const MarkdownDocumentLayout &) = delete;

    /// Returns the index of the first block whose layout was made anew.
    qsizetype setText(const QString &text);
    /// The work of parsing `text` against the last text taken, with the long blocks it changes rendered:
    /// it holds copies only, so it may run on another thread while the document is left alone. The
    /// document then takes its result with `adopt`.
    std::function<PreparedMarkdown()> preparation(const QString &text) const;
    /// Takes a prepared text, as `setText` would take the text itself.
    qsizetype adopt(PreparedMarkdown prepared);
    /// Makes every block's layout anew, as after a change of colour scheme (link colours).
    void rebuild();
    const MarkdownStyle &style() const { return m_style; }
    const QList<MarkdownBlock> &blocks() const { return m_parser.blocks(); }
    /// A block laid out (placed) at the current width.
    const MarkdownBlockLayout &block(qsizetype index) const { return *m_blocks.at(index); }

    /// Lays the blocks out at `width` (at least 1) and returns the height.
    qreal layout(qreal width);
    /// Lays blocks out at `width` from the first not yet placed, at least one, until `deadline`
    /// has passed; true once every block is placed.
    bool layoutUntil(qreal width, const QDeadlineTimer &deadline);
    /// Every block is placed at the current width.
    bool isComplete() const { return m_tops.size() == qsizetype(m_blocks.size()); }
    qreal width() const { return m_width; }
    /// The height of the placed blocks; the whole text's once complete.
    qreal height() const { return m_height; }
    /// The height once complete: the placed blocks' and, for the rest, their length at the
    /// placed blocks' height per character.
    qreal estimatedHeight() const;
    /// The top of block `index` after `layout`.
    qreal blockTop(qsizetype index) const { return m_tops.at(index); }
    /// Changes whenever runs or regions were placed anew.
    quint64 generation() const { return m_generation; }
    /// How many leading runs of `content` stayed as they were since the last call (all of them afterwards): what
    /// was worked out per run need be worked out again only for the rest.
    qsizetype takeRunsKept();
    /// How many blocks were laid out since the text or the width last changed.
    qsizetype laidOutBlockCount() const { return m_laidOutBlocks; }

    /// Every run and scroll region in reading order, after `layout`.
    const PlacedContent &content() const { return m_content; }
    /// The runs of block `index`: [first, second).
    std::pair<qsizetype, qsizetype> runsOfBlock(qsizetype index) const;

    /// Appends the runs and regions of all blocks, the document's top-left being `origin`.
    void place(QPointF origin, int blockIndex, PlacedContent &content) const;
    /// Paints the blocks crossing `area` (document coordinates), text excluded.
    void paint(QPainter &painter, QPointF origin, const QRectF &area, const ScrollOffsets &offsets) const;
    /// The blocks crossing the vertical band [top, bottom): [first, second).
    std::pair<qsizetype, qsizetype> blocksBetween(qreal top, qreal bottom) const;

private:
    /// Parses `text` against `parser`'s last text and makes its long changed blocks ready.
    static PreparedMarkdown prepare(IncrementalBlockParser parser, const QString &text, const MarkdownStyle &style,
                                    const RunStyles &runStyles, int quoteDepth);
    /// Forgets where blocks from `index` on were placed.
    void unplaceFrom(qsizetype index);

    MarkdownStyle m_style;
    RunStyles m_runStyles;
    int m_quoteDepth;
    IncrementalBlockParser m_parser;
    std::vector<std::unique_ptr<MarkdownBlockLayout>> m_blocks;
    QList<qreal> m_tops;
    // m_tops, m_firstRuns and m_firstRegions hold one entry per placed block.
    qreal m_width = -1;
    qreal m_height = 0;
    qsizetype m_laidOutBlocks = 0;
    quint64 m_generation = 1;
    PlacedContent m_content;
    qsizetype m_runsKept = 0;
    QList<qsizetype> m_firstRuns;
    QList<qsizetype> m_firstRegions;
};

} // namespace quendel
