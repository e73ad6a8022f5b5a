#include "transcripts/librarypanel/transcriptrowpainter.h"

#include "transcripts/librarypanel/transcriptrowtext.h"
#include "ui/design/palette.h"
#include "ui/design/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {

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

void TranscriptRowPainter::paint(QPainter &painter, const QRect &rect, const TranscriptSummary &transcript, Look look,
                                 const QDateTime &now, const QTimeZone &zone)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), 8, 8);
    painter.fillPath(shape, backgroundColor(look));

    const std::optional<QDateTime> created = transcriptrowtext::createdDate(transcript);
    const std::optional<QString> ownership = transcriptrowtext::ownershipText(transcript.access);
    const int line = lineHeight();
    int contentHeight = titleLineHeight();
    if (created)
        contentHeight += lineSpacing + line;
    if (ownership)
        contentHeight += lineSpacing + line;
    const QRect content = rect.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    // The lines sit centred in a row that is taller than they need (the 48-point minimum).
    int y = content.top() + qMax(0, (content.height() - contentHeight) / 2);

    const QColor primary = palette::workspacePrimaryTextColor.resolve(look.scheme);
    const QColor secondary = palette::workspaceSecondaryTextColor.resolve(look.scheme);
    int x = content.left();
    const QRect titleLine(x, y, content.width(), titleLineHeight());
    if (transcript.isStarred) {
        const QString star = transcriptrowtext::starMark();
        painter.setFont(starFont());
        painter.setPen(starColor());
        painter.drawText(titleLine, Qt::AlignLeft | Qt::AlignVCenter, star);
        x += QFontMetrics(starFont()).horizontalAdvance(star);
    }
    const QFont title = titleFont(look.selected);
    painter.setFont(title);
    painter.setPen(primary);
    const QRect titleText(x, titleLine.top(), content.right() - x, titleLine.height());
    painter.drawText(titleText, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(title).elidedText(transcript.displayTitle(), Qt::ElideRight, titleText.width()));
    y = titleLine.bottom() + 1;

    painter.setFont(lineFont());
    painter.setPen(secondary);
    const QFontMetrics lineMetrics(lineFont());
    const auto drawLine = [&](const QString &text) {
        y += lineSpacing;
        painter.drawText(QRect(content.left(), y, content.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                         lineMetrics.elidedText(text, Qt::ElideRight, content.width()));
        y += line;
    };
    if (created)
        drawLine(transcriptrowtext::dateLabel(*created, now, zone));
    if (ownership)
        drawLine(*ownership);
    painter.restore();
}

} // namespace quendel
