#include "transcripts/librarypanel/transcriptrowpainter.h"

#include "transcripts/librarypanel/transcriptrowtext.h"
#include "ui/design/palette.h"
#include "ui/design/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {

/// Rows whose texts stay laid out: a few screens of the list.
constexpr int keptRows = 256;

QFont titleFont(bool selected)
{
    return Theme::uiFont(13, selected ? QFont::Medium : QFont::Normal);
}

QFont starFont()
{
    return Theme::uiFont(12, QFont::DemiBold);
}

QFont lineFont()
{
    return Theme::uiFont(12);
}

// The fonts are fixed pixel sizes of one family: their heights are measured once.
int titleLineHeight()
{
    static const int height = qMax(QFontMetrics(titleFont(false)).height(), QFontMetrics(starFont()).height());
    return height;
}

int lineHeight()
{
    static const int height = QFontMetrics(lineFont()).height();
    return height;
}

} // namespace

TranscriptRowPainter::TranscriptRowPainter()
    : m_titleFont(titleFont(false))
    , m_selectedTitleFont(titleFont(true))
    , m_starFont(starFont())
    , m_lineFont(lineFont())
    , m_rows(keptRows)
{
}

QColor TranscriptRowPainter::starColor()
{
    return QColor::fromRgbF(0.95f, 0.76f, 0.2f);
}

QColor TranscriptRowPainter::backgroundColor(Look look)
{
    if (look.selected)
        return palette::selectedItemFillColor.resolve(look.scheme);
    if (look.hover > 0)
        return palette::workspacePrimaryTextColor.resolve(look.scheme, 0.045 * look.hover);
    return Qt::transparent;
}

int TranscriptRowPainter::height(const TranscriptSummary &transcript)
{
    int content = titleLineHeight();
    if (transcript.createdAt)
        content += lineSpacing + lineHeight();
    if (transcriptrowtext::hasOwnershipLine(transcript.access))
        content += lineSpacing + lineHeight();
    return qMax(minimumHeight, content + 2 * verticalInset);
}

QDate TranscriptRowPainter::today(const QDateTime &now, const QTimeZone &zone)
{
    const qint64 at = now.toMSecsSinceEpoch();
    if (zone != m_zone || at < m_dayStart || at >= m_dayEnd) {
        m_zone = zone;
        m_today = now.toTimeZone(zone).date();
        m_dayStart = m_today.startOfDay(zone).toMSecsSinceEpoch();
        m_dayEnd = m_today.addDays(1).startOfDay(zone).toMSecsSinceEpoch();
    }
    return m_today;
}

QStaticText TranscriptRowPainter::laidOut(const QString &text, const QFont &font, int width) const
{
    QStaticText laid;
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.setText(text);
    laid.prepare(QTransform(), font);
    if (laid.size().width() > width) {
        laid.setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
        laid.prepare(QTransform(), font);
    }
    return laid;
}

const TranscriptRowPainter::Prepared &TranscriptRowPainter::prepared(const TranscriptSummary &transcript, bool selected,
                                                                     int width, const QDateTime &now,
                                                                     const QTimeZone &zone)
{
    const QDate day = today(now, zone);
    if (const Prepared *kept = m_rows.object(transcript.recordId);
        kept && kept->headline == transcript.headline && kept->starred == transcript.isStarred
        && kept->createdAt == transcript.createdAt && kept->selected == selected && kept->width == width
        && kept->today == day && kept->access == transcript.access)
        return *kept;

    auto *made = new Prepared;
    made->headline = transcript.headline;
    made->starred = transcript.isStarred;
    made->createdAt = transcript.createdAt;
    made->access = transcript.access;
    made->selected = selected;
    made->width = width;
    made->today = day;
    int titleWidth = width;
    if (transcript.isStarred) {
        made->star = laidOut(transcriptrowtext::starMark(), m_starFont, width);
        titleWidth -= qCeil(made->star.size().width());
    }
    made->title = laidOut(transcript.displayTitle(), selected ? m_selectedTitleFont : m_titleFont, titleWidth);
    if (const std::optional<QDateTime> created = transcriptrowtext::createdDate(transcript)) {
        made->date = laidOut(transcriptrowtext::dateLabel(*created, day, zone), m_lineFont, width);
        made->hasDate = true;
    }
    if (const std::optional<QString> ownership = transcriptrowtext::ownershipText(transcript.access)) {
        made->ownership = laidOut(*ownership, m_lineFont, width);
        made->hasOwnership = true;
    }
    m_rows.insert(transcript.recordId, made);
    return *made;
}

void TranscriptRowPainter::paint(QPainter &painter, const QRect &rect, const TranscriptSummary &transcript, Look look,
                                 const QDateTime &now, const QTimeZone &zone)
{
    const QRect content = rect.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    const Prepared &row = prepared(transcript, look.selected, content.width(), now, zone);
    painter.save();
    if (const QColor fill = backgroundColor(look); fill.alpha() > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect), 8, 8);
        painter.fillPath(shape, fill);
    }

    const int line = lineHeight();
    const int titleHeight = titleLineHeight();
    int contentHeight = titleHeight;
    if (row.hasDate)
        contentHeight += lineSpacing + line;
    if (row.hasOwnership)
        contentHeight += lineSpacing + line;
    // The lines sit centred in a row that is taller than they need (the 48-point minimum).
    int y = content.top() + qMax(0, (content.height() - contentHeight) / 2);
    // Each text is centred vertically in its line, as single lines of text are.
    const auto draw = [&](const QStaticText &text, qreal x, int top, int height) {
        painter.drawStaticText(QPointF(x, top + (height - text.size().height()) / 2.0), text);
    };

    qreal x = content.left();
    if (transcript.isStarred) {
        painter.setFont(m_starFont);
        painter.setPen(starColor());
        draw(row.star, x, y, titleHeight);
        x += row.star.size().width();
    }
    painter.setFont(look.selected ? m_selectedTitleFont : m_titleFont);
    painter.setPen(palette::workspacePrimaryTextColor.resolve(look.scheme));
    draw(row.title, x, y, titleHeight);
    y += titleHeight;

    painter.setFont(m_lineFont);
    painter.setPen(palette::workspaceSecondaryTextColor.resolve(look.scheme));
    for (const auto &[shown, text] : {std::pair(row.hasDate, &row.date), std::pair(row.hasOwnership, &row.ownership)}) {
        if (!shown)
            continue;
        y += lineSpacing;
        draw(*text, content.left(), y, line);
        y += line;
    }
    painter.restore();
}

} // namespace quendel
