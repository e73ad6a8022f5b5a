#include "ui/design/sheetbodyscrollarea.h"

#include <QScrollBar>

namespace quendel {

SheetBodyScrollArea::SheetBodyScrollArea(QWidget *content, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

QSize SheetBodyScrollArea::sizeHint() const
{
    const QWidget *content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const int width = viewport()->width() > 1 ? viewport()->width() : content->sizeHint().width();
    const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    return QSize(content->sizeHint().width(), height) + QSize(2 * frameWidth(), 2 * frameWidth());
}

QSize SheetBodyScrollArea::minimumSizeHint() const
{
    // Room for a line and the scroll bar's arrows: below that a user could not scroll it.
    return QSize(QScrollArea::minimumSizeHint().width(), qMax(fontMetrics().height() * 2, verticalScrollBar()->minimumSizeHint().height()));
}

} // namespace quendel
