/*
 * Wraps items into centred lines, with one line-breaking function behind both measuring and
 * placing. Empty items are dropped first, the rest are measured against the width on offer, and
 * flowRows splits the sizes into lines; heightForWidth adds those lines up while setGeometry
 * places them. Because both take the same steps, the height reported for a width matches the lines
 * laid out at that width.
 */
#include "ask/screen/asksuggestionflow.h"

#include <QWidget>
#include <algorithm>

namespace quendel {

QList<QList<FlowItem>> flowRows(const QList<QSize> &sizes, int maxWidth, int spacing)
{
    QList<QList<FlowItem>> lines;
    QList<FlowItem> line;
    int lineWidth = 0;
    for (int index = 0; index < sizes.size(); ++index) {
        const QSize size = sizes[index];
        int gap = line.isEmpty() ? 0 : spacing;
        // At width 210 and spacing 10, three items 100 wide break into two and one: 10 + 100 + 100
        // = 210 still fits, 10 + 210 + 100 = 320 does not. The empty-line check lets an overwide
        // item start a line and keeps empty lines out of the result.
        if (!line.isEmpty() && spacing + lineWidth + size.width() > maxWidth) {
            lines.append(line);
            line.clear();
            lineWidth = 0;
            gap = 0;
        }
        lineWidth += gap + size.width();
        line.append({index, size.width(), size.height()});
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

namespace {

// Adds the tallest item of each line and the gaps between lines. Dereferencing the maximum needs a
// line with at least one item, which flowRows guarantees.
int linesHeight(const QList<QList<FlowItem>> &lines, int spacing)
{
    if (lines.isEmpty())
        return 0;
    int height = spacing * int(lines.size() - 1);
    for (const auto &line : lines)
        height += std::max_element(line.begin(), line.end(), [](const FlowItem &a, const FlowItem &b) {
                      return a.height < b.height;
                  })->height;
    return height;
}

} // namespace

AskSuggestionFlow::AskSuggestionFlow(int spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

AskSuggestionFlow::~AskSuggestionFlow()
{
    // The layout owns the items still in its list; one handed out by takeAt has left it and is the
    // caller's to delete.
    qDeleteAll(m_items);
}

void AskSuggestionFlow::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *AskSuggestionFlow::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *AskSuggestionFlow::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QLayoutItem *> AskSuggestionFlow::shownItems() const
{
    // Hidden widgets take no place, not even spacing.
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            shown.append(item);
    return shown;
}

QList<QSize> AskSuggestionFlow::measuredSizes(const QList<QLayoutItem *> &items, int maxWidth)
{
    // Each item is measured at the whole width offered.
    QList<QSize> sizes;
    sizes.reserve(items.size());
    for (QLayoutItem *item : items) {
        QSize size = item->sizeHint();
        // The height is asked for at no more than the hinted width. The width itself is not cut to
        // maxWidth, so an overwide item keeps its full width.
        if (item->hasHeightForWidth())
            size.setHeight(item->heightForWidth(std::min(size.width(), maxWidth)));
        sizes.append(size);
    }
    return sizes;
}

int AskSuggestionFlow::heightForWidth(int width) const
{
    return linesHeight(flowRows(measuredSizes(shownItems(), width), width, m_spacing), m_spacing);
}

QSize AskSuggestionFlow::sizeHint() const
{
    return {unspecifiedWidth, heightForWidth(unspecifiedWidth)};
}

QSize AskSuggestionFlow::minimumSize() const
{
    int widest = 0;
    for (const QSize &size : measuredSizes(shownItems(), unspecifiedWidth))
        widest = std::max(widest, size.width());
    // Wrapping can narrow the layout down to its widest item but no further.
    return {widest, 0};
}

void AskSuggestionFlow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // FlowItem::index counts within this filtered list, not m_items, so the lookup below must use
    // the same list that was measured.
    const QList<QLayoutItem *> items = shownItems();
    const auto lines = flowRows(measuredSizes(items, rect.width()), rect.width(), m_spacing);
    int y = rect.top();
    for (const auto &line : lines) {
        // Two items 100 wide with spacing 10 make 210; in a rect 300 wide they start 150 - 105 =
        // 45 from its left edge.
        int lineWidth = m_spacing * int(line.size() - 1);
        int lineHeight = 0;
        for (const FlowItem &item : line) {
            lineWidth += item.width;
            lineHeight = std::max(lineHeight, item.height);
        }
        // Rounded down like the centre itself, so odd widths do not drift right line by line.
        int x = rect.left() + rect.width() / 2 - lineWidth / 2;
        for (const FlowItem &item : line) {
            items[item.index]->setGeometry(QRect(x, y, item.width, item.height));
            x += item.width + m_spacing;
        }
        y += lineHeight + m_spacing;
    }
}

} // namespace quendel
