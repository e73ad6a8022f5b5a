#pragma once

#include "markdown/richtextlayout.h"

#include <QPalette>
#include <functional>

class QPainter;

namespace quendel {

/// Draws one laid-out run with its top-left at `origin`: the text in the palette's text colour with
/// the selection [first, second) highlighted, then a capsule and number over every citation pill,
/// filled towards the accent as `highlight(pill)` goes from 0 to 1.
void paintTextRun(QPainter &painter, const RichTextLayout &layout, QPointF origin, const QPalette &palette,
                  std::pair<int, int> selection, const std::function<qreal(int)> &highlight);

} // namespace quendel
