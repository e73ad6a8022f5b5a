#include "transcripts/reader/rowtextlayout.h"

#include "ui/design/theme.h"

#include <QHash>
#include <QQueue>
#include <QTextOption>
#include <cmath>

namespace quendel {

QFont rowTextFont()
{
    static const QFont font = Theme::uiFont(rowtext::fontPixelSize);
    return font;
}

QFont speakerNameFont()
{
    static const QFont font = Theme::uiFont(13, QFont::Medium);
    return font;
}

namespace {

std::shared_ptr<const QTextLayout> makeRowTextLayout(const QString &text, qreal width)
{
    auto layout = std::make_shared<QTextLayout>(text, rowTextFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const qreal lineWidth = std::max(width, 1.0);
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height() + rowtext::lineSpacing;
    }
    layout->endLayout();
    return layout;
}

/// The most recent layouts, first in first out; about two screens of rows. Main thread only.
class RecentLayouts {
public:
    std::shared_ptr<const QTextLayout> get(const QString &text, qreal width)
    {
        const Key key{text, width};
        if (auto found = m_layouts.constFind(key); found != m_layouts.cend())
            return *found;
        auto layout = makeRowTextLayout(text, width);
        if (m_order.size() >= capacity)
            m_layouts.remove(m_order.dequeue());
        m_layouts.insert(key, layout);
        m_order.enqueue(key);
        return layout;
    }

private:
    static constexpr qsizetype capacity = 256;
    using Key = std::pair<QString, qreal>;
    QHash<Key, std::shared_ptr<const QTextLayout>> m_layouts;
    QQueue<Key> m_order;
};

} // namespace

std::shared_ptr<const QTextLayout> rowTextLayout(const QString &text, qreal width)
{
    static RecentLayouts recent;
    return recent.get(text, std::max(width, 1.0));
}

qreal rowTextHeight(const QTextLayout &layout)
{
    const int count = layout.lineCount();
    if (count == 0)
        return 0;
    const QTextLine last = layout.lineAt(count - 1);
    return last.y() + last.height();
}

qreal rowBandHeight(const QString &text, qreal rowWidth)
{
    const auto layout = rowTextLayout(text, rowWidth - rowtext::leftInset);
    return std::ceil(rowTextHeight(*layout)) + rowtext::topInset + rowtext::bottomInset;
}

} // namespace quendel
