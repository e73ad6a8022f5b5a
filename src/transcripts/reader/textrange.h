#pragma once

#include <QtGlobal>

namespace quendel {

/// A span of UTF-16 units in a row's text (the utterance text trimmed of whitespace and newlines).
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const TextRange &) const = default;
};

} // namespace quendel
