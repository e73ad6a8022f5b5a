#include "transcripts/reader/rowtextlayout.h"

#include "ui/design/theme.h"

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

std::unique_ptr<QTextLayout> rowTextLayout(const QString &text, qreal width)
{
    auto layout = std::make_unique<QTextLayout>(text, rowTextFont());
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
