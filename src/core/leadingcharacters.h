#pragma once

#include <QString>

namespace quendel {

/// The first `count` characters of `text` as the reader sees them (grapheme clusters), so no
/// accent or surrogate pair is cut in half.
QString leadingCharacters(const QString &text, int count);

} // namespace quendel
