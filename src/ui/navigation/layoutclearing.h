#pragma once

class QLayout;

namespace quendel {

/// Empties `layout`, hiding its widgets at once and deleting them on the next turn of the event
/// loop: a list rebuilt from a row's own click must not delete that row under its click.
void clearLayoutLater(QLayout *layout);

} // namespace quendel
