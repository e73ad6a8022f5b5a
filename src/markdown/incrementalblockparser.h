#pragma once

#include "markdown/markdownblock.h"

namespace quendel {

/// Parses a text that changes a little at a time (a streamed answer) into the same blocks as
/// `markdown::parseBlocks`, parsing again only from the block before the first changed line: a
/// line can end or join at most the block before the one it belongs to (the parts of a long table
/// count as one block).
class IncrementalBlockParser {
public:
    /// Parses `text`; returns the index of the first block that may differ from the last parse.
    qsizetype setText(const QString &text);
    const QList<MarkdownBlock> &blocks() const { return m_parsed.blocks; }

private:
    QString m_text; // line breaks normalized
    markdown::ParsedBlocks m_parsed;
};

} // namespace quendel
