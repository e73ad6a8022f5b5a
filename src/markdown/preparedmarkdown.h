#pragma once

#include "markdown/incrementalblockparser.h"
#include "markdown/renderedtext.h"

#include <QHash>
#include <memory>

namespace quendel {

/// A new text parsed against the last one a document took, with its long changed blocks made ready
/// too: the inline text of paragraphs, headings and list items rendered, the content of quotes parsed
/// in turn. Made on any thread, taken by the document on its own.
struct PreparedMarkdown {
    IncrementalBlockParser parser;
    qsizetype changed = 0; // the first block that may differ
    // By block index.
    QHash<qsizetype, RenderedText> rendered;
    QHash<qsizetype, std::shared_ptr<PreparedMarkdown>> quoted;
};

} // namespace quendel
