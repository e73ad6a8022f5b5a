#pragma once

namespace quendel {

/// Lets assistive technology read a Markdown view: the whole text as its name, and one child per
/// block with the block's role (heading, list item, table, separator, text) and text. Installed
/// once; the view calls it itself.
void installMarkdownViewAccessibility();

} // namespace quendel
