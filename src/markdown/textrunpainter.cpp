#include "markdown/textrunpainter.h"

#include "ui/design/palette.h"
#include "ui/design/theme.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QStaticText>

namespace quendel {

namespace {

QColor mix(const QColor &from, const QColor &to, qreal amount)
{
    const auto channel = [&](qreal a, qreal b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(channel(from.redF(), to.redF())), float(channel(from.greenF(), to.greenF())),
                            float(channel(from.blueF(), to.blueF())), float(channel(from.alphaF(), to.alphaF())));
}

// Digits of equal width, so pills with the same number of digits are equally wide.
const QFont &pillNumberFont()
{
    static const QFont font = [] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(9);
        font.setWeight(QFont::Medium);
        return font;
    }();
    return font;
}

// Numbers laid out once: an answer repeats the same few.
const QStaticText &pillNumberText(const QString &number)
{
    static QHash<QString, QStaticText> cache;
    auto it = cache.find(number);
    if (it == cache.end()) {
        QStaticText text(number);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), pillNumberFont());
        it = cache.insert(number, text);
    }
    return *it;
}

} // namespace

void paintTextRun(QPainter &painter, const RichTextLayout &layout, QPointF origin, const QPalette &palette,
                  std::pair<int, int> selection, const std::function<qreal(int)> &highlight)
{
    painter.setPen(palette.color(QPalette::WindowText));
    const auto [start, end] = selection;
    QList<QTextLayout::FormatRange> extra;
    if (end > start) {
        QTextCharFormat selected;
        selected.setBackground(palette.color(QPalette::Highlight));
        extra.append({start, end - start, selected});
        // Selected glyphs take the highlighted text colour; pill glyphs stay transparent under their capsules.
        selected.setForeground(palette.color(QPalette::HighlightedText));
        int from = start;
        for (const CitationPill &pill : layout.content().pills) {
            const int pillStart = std::max(int(pill.start) - 1, from);
            if (pillStart >= end)
                break;
            if (pillStart > from)
                extra.append({from, pillStart - from, selected});
            from = std::max(from, int(pill.start + pill.length) + 2);
        }
        if (end > from)
            extra.append({from, end - from, selected});
    }
    layout.draw(painter, origin, extra);

    const QList<CitationPill> &pills = layout.content().pills;
    // Only the pills of the lines drawn: a long answer holds many more than the screen shows.
    const auto [visibleFrom, visibleTo] = layout.charactersDrawnBy(painter, origin);
    const auto byStart = [](const CitationPill &pill, qsizetype position) { return pill.start < position; };
    const int firstPill = int(std::lower_bound(pills.cbegin(), pills.cend(), visibleFrom, byStart) - pills.cbegin());
    const int endPill = int(std::lower_bound(pills.cbegin(), pills.cend(), visibleTo, byStart) - pills.cbegin());
    if (firstPill >= endPill)
        return;
    const Theme &theme = Theme::shared();
    const QColor secondary = theme.color(palette::workspaceSecondaryTextColor);
    const QColor accent = theme.color(palette::workspaceAccentColor);
    QColor resting = secondary;
    resting.setAlphaF(0.18f);
    QColor selectedResting = palette.color(QPalette::HighlightedText);
    selectedResting.setAlphaF(0.25f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(pillNumberFont());
    for (int i = firstPill; i < endPill; ++i) {
        const QRectF capsule = layout.pillRect(i).translated(origin);
        const qreal amount = highlight(i);
        const qsizetype pillStart = pills.at(i).start;
        const bool selected = pillStart >= start && pillStart < end;
        painter.setPen(Qt::NoPen);
        painter.setBrush(mix(selected ? selectedResting : resting, accent, amount));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setPen(mix(selected ? palette.color(QPalette::HighlightedText) : secondary, Qt::white, amount));
        const QStaticText &number = pillNumberText(pills.at(i).number);
        painter.drawStaticText(capsule.center() - QPointF(number.size().width(), number.size().height()) / 2, number);
    }
    painter.restore();
}

} // namespace quendel
