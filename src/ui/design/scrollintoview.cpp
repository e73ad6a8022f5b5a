#include "ui/design/scrollintoview.h"

#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <algorithm>

namespace quendel {

namespace {

constexpr int margin = 12;

/// How far a scroll bar must move so that `span` (its start and end along the bar, in the viewport)
/// lies within `length`: the least move, the start first when the span is longer than the viewport.
int shiftToShow(int start, int end, int length)
{
    const int room = std::max(0, std::min(margin, (length - (end - start)) / 2));
    if (start - room < 0 || end - start > length)
        return start - room;
    if (end + room > length)
        return end + room - length;
    return 0;
}

bool scrollsItself(const QAbstractScrollArea *area)
{
    return qobject_cast<const QAbstractItemView *>(area) || qobject_cast<const QTextEdit *>(area)
        || qobject_cast<const QPlainTextEdit *>(area);
}

} // namespace

void scrollIntoView(QWidget &widget)
{
    for (QWidget *ancestor = widget.parentWidget(); ancestor && !ancestor->isWindow(); ancestor = ancestor->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(ancestor);
        if (!area || scrollsItself(area) || !area->viewport()->isAncestorOf(&widget))
            continue;
        QWidget *viewport = area->viewport();
        const QRect shown(widget.mapTo(viewport, QPoint(0, 0)), widget.size());
        // Scroll bars of a plain scroll area count pixels, as do those of areas that place their own
        // rows at the bar's value.
        const int down = shiftToShow(shown.top(), shown.bottom() + 1, viewport->height());
        const int across = shiftToShow(shown.left(), shown.right() + 1, viewport->width());
        if (down)
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + down);
        if (across)
            area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() + across);
    }
}

} // namespace quendel
