// The suggestion flow: line breaking, the size it asks for and where each item goes.

#include "ask/screen/asksuggestionflow.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace quendel {
namespace {

/// A widget of a fixed size, as a chip is once measured.
class FixedItem : public QWidget {
public:
    FixedItem(QSize size, QWidget *parent) : QWidget(parent), m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

struct LineCase {
    const char *name;
    QList<int> widths;
    int maxWidth;
    QList<QList<int>> expectedLines; // item indices per line
};

TEST(AskSuggestionFlowTest, ItemsBreakIntoLinesWhereTheNextOneNoLongerFits)
{
    const LineCase cases[] = {
        {"third item 6 px too wide", {300, 300, 60}, 670, {{0, 1}, {2}}},
        {"third item exactly fills the line", {300, 300, 54}, 670, {{0, 1, 2}}},
        {"an item wider than the line sits alone", {100, 800, 100}, 670, {{0}, {1}, {2}}},
        {"a first item wider than the line keeps its line", {800}, 670, {{0}}},
        {"no items", {}, 670, {}},
    };
    for (const LineCase &c : cases) {
        QList<QSize> sizes;
        for (int width : c.widths)
            sizes.append(QSize(width, 20));
        const auto lines = flowRows(sizes, c.maxWidth, 8);
        QList<QList<int>> indices;
        for (const auto &line : lines) {
            indices.append(QList<int>());
            for (const FlowItem &item : line)
                indices.last().append(item.index);
        }
        EXPECT_EQ(indices, c.expectedLines) << c.name;
    }
}

TEST(AskSuggestionFlowTest, LinesAreCentredOnTheirOwnAndItemsShareTheirLinesTopEdge)
{
    QWidget host;
    auto *flow = new AskSuggestionFlow(8, &host);
    const QList<QSize> sizes{{300, 30}, {300, 40}, {60, 20}};
    QList<QWidget *> items;
    for (const QSize &size : sizes) {
        items.append(new FixedItem(size, &host));
        flow->addWidget(items.last());
    }
    EXPECT_EQ(flow->heightForWidth(670), 40 + 8 + 20);
    EXPECT_EQ(flow->sizeHint(), QSize(670, 68));

    flow->setGeometry(QRect(0, 0, 670, 68));
    const int centre = 335;
    EXPECT_EQ(items[0]->geometry(), QRect(centre - 304, 0, 300, 30));
    EXPECT_EQ(items[1]->geometry(), QRect(centre - 304 + 308, 0, 300, 40));
    EXPECT_EQ(items[2]->geometry(), QRect(centre - 30, 48, 60, 20)) << "the next line starts below the tallest item";
}

TEST(AskSuggestionFlowTest, AnEmptyFlowIsFlatAndAHiddenItemTakesNoPlace)
{
    QWidget host;
    auto *flow = new AskSuggestionFlow(8, &host);
    EXPECT_EQ(flow->sizeHint(), QSize(670, 0));
    EXPECT_EQ(flow->heightForWidth(300), 0);

    auto *hidden = new FixedItem({100, 20}, &host);
    auto *shown = new FixedItem({100, 20}, &host);
    flow->addWidget(hidden);
    flow->addWidget(shown);
    hidden->hide();
    flow->setGeometry(QRect(0, 0, 300, 20));
    EXPECT_EQ(shown->geometry(), QRect(100, 0, 100, 20));
}

} // namespace
} // namespace quendel
