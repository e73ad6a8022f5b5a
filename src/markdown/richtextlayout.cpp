#include "markdown/richtextlayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace quendel {

namespace {
constexpr qreal pillHeight = 14;
}

RichTextLayout::RichTextLayout() : m_display(std::make_unique<QTextLayout>()) {}

void RichTextLayout::configure(QTextLayout &layout) const
{
    // Keep the shaped glyphs after layout: painting and hit tests would shape every line again.
    layout.setCacheEnabled(true);
    layout.setText(m_content.text);
    layout.setFont(m_body);
    layout.setFormats(m_content.formats);
    QTextOption option(m_alignment);
    option.setWrapMode(m_wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
}

void RichTextLayout::setContent(const RenderedText &content, const QFont &body, Qt::Alignment alignment, qreal lineSpacing,
                                bool wraps)
{
    m_content = content;
    // Line breaks are kept as written: QTextLayout breaks lines at U+2028.
    m_content.text.replace(u'\n', QChar::LineSeparator);
    m_body = body;
    m_alignment = alignment;
    m_lineSpacing = lineSpacing;
    m_wraps = wraps;
    configure(*m_display);
    m_measuring.reset();
    m_height = 0;
}

QString RichTextLayout::textBetween(int start, int end) const
{
    QString text;
    int position = start;
    for (const CitationPill &pill : m_content.pills) {
        // The whole pill text: a thin space before the capsule, a thin space and a break opportunity after.
        const int pillStart = int(pill.start) - 1;
        const int pillEnd = int(pill.start + pill.length) + 2;
        if (pillEnd <= start || pillStart >= end)
            continue;
        if (pillStart > position)
            text += QStringView(m_content.text).mid(position, pillStart - position);
        text += u'[' + pill.number + u']';
        position = pillEnd;
    }
    if (end > position)
        text += QStringView(m_content.text).mid(position, end - position);
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

qreal RichTextLayout::layOut(QTextLayout &layout, qreal width, qreal lineSpacing)
{
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (!first)
            y += lineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        first = false;
    }
    layout.endLayout();
    return std::ceil(y);
}

qreal RichTextLayout::layout(qreal width)
{
    m_width = std::max(width, qreal(1));
    m_height = layOut(*m_display, m_width, m_lineSpacing);
    return m_height;
}

qreal RichTextLayout::naturalWidth() const
{
    qreal widest = 0;
    for (int i = 0; i < m_display->lineCount(); ++i)
        widest = std::max(widest, m_display->lineAt(i).naturalTextWidth());
    return std::ceil(widest);
}

qreal RichTextLayout::measureHeight(std::optional<qreal> width) const
{
    if (!m_measuring) {
        m_measuring = std::make_unique<QTextLayout>();
        configure(*m_measuring);
    }
    return layOut(*m_measuring, std::max(width.value_or(defaultWidth), qreal(1)), m_lineSpacing);
}

int RichTextLayout::cursorAt(QPointF point) const
{
    for (int i = 0; i < m_display->lineCount(); ++i) {
        const QTextLine line = m_display->lineAt(i);
        if (point.y() < line.y() + line.height() || i == m_display->lineCount() - 1)
            return line.xToCursor(point.x());
    }
    return 0;
}

int RichTextLayout::characterAt(QPointF point) const
{
    for (int i = 0; i < m_display->lineCount(); ++i) {
        const QTextLine line = m_display->lineAt(i);
        if (point.y() < line.y() || point.y() >= line.y() + line.height())
            continue;
        const int position = line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
        if (position < line.textStart() || position >= line.textStart() + line.textLength())
            return -1;
        const qreal left = line.cursorToX(position);
        const qreal right = line.cursorToX(position + 1);
        return point.x() >= std::min(left, right) && point.x() < std::max(left, right) ? position : -1;
    }
    return -1;
}

QString RichTextLayout::linkAt(QPointF point) const
{
    const int position = characterAt(point);
    return position < 0 ? QString() : m_content.linkAt(position);
}

int RichTextLayout::pillAt(QPointF point) const
{
    for (int i = 0; i < m_content.pills.size(); ++i) {
        if (pillRect(i).contains(point))
            return i;
    }
    return -1;
}

QRectF RichTextLayout::pillRect(int index) const
{
    const CitationPill &pill = m_content.pills.at(index);
    const QTextLine line = m_display->lineForTextPosition(int(pill.start));
    if (!line.isValid())
        return {};
    const qreal left = line.cursorToX(int(pill.start));
    const qreal right = line.cursorToX(int(pill.start + pill.length));
    const QFontMetricsF metrics(pillFont(m_body));
    // Centred on the pill characters' x-height, raised by one like their baseline.
    const qreal centre = line.y() + line.ascent() - 1 - metrics.xHeight() / 2;
    return QRectF(std::min(left, right), centre - pillHeight / 2, std::abs(right - left), pillHeight);
}

void RichTextLayout::draw(QPainter &painter, QPointF origin, const QList<QTextLayout::FormatRange> &extraFormats) const
{
    m_display->draw(&painter, origin, extraFormats);
}

} // namespace quendel
