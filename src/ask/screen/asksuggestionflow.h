#pragma once

#include <QLayout>
#include <QList>
#include <QSize>

namespace quendel {

/// One item of a flow line: which item and the size it was measured at.
struct FlowItem {
    int index;
    int width;
    int height;
    bool operator==(const FlowItem &) const = default;
};

/// Breaks items of the given sizes into lines at most `maxWidth` wide, `spacing` apart. An item as
/// wide as the room left stays on the line; an item wider than `maxWidth` gets a line of its own.
QList<QList<FlowItem>> flowRows(const QList<QSize> &sizes, int maxWidth, int spacing);

/// Lays its items out in lines that wrap, each line centred on its own and its items top-aligned;
/// `spacing` apart horizontally and between lines. Without a width to fit, it is 670 wide.
class AskSuggestionFlow : public QLayout {
    Q_OBJECT
public:
    static constexpr int unspecifiedWidth = 670;

    explicit AskSuggestionFlow(int spacing, QWidget *parent = nullptr);
    ~AskSuggestionFlow() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    int horizontalSpacing() const { return m_spacing; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect &rect) override;

private:
    QList<QLayoutItem *> shownItems() const;
    static QList<QSize> measuredSizes(const QList<QLayoutItem *> &items, int maxWidth);

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace quendel
