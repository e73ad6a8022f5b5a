/*
 * Shows the list model's banner message on a translucent red panel and asks the model to dismiss
 * it on a click. The model owns the message: the widget keeps no copy and reads it again for its
 * size, accessible name and painting. A click does not hide the widget directly; visibility
 * follows the model's change signal.
 */
#include "window/transcriptdetailbanner.h"

#include "transcripts/library/transcriptlistviewmodel.h"
#include "ui/design/theme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {

constexpr int horizontalPadding = 22;
constexpr int verticalPadding = 12;
constexpr qreal cornerRadius = 12;
const QColor bannerRed(0xFF, 0x3B, 0x30);

QFont headlineFont()
{
    return Theme::uiFont(13, QFont::DemiBold);
}

} // namespace

// Both schemes share one red and differ only in opacity, the dark one using the stronger values.
DetailBannerColors DetailBannerColors::of(ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::Dark;
    QColor tint = bannerRed;
    tint.setAlphaF(dark ? 0.22f : 0.16f);
    QColor border = bannerRed;
    border.setAlphaF(dark ? 0.5f : 0.35f);
    return {tint, border};
}

TranscriptDetailBanner::TranscriptDetailBanner(TranscriptListViewModel &list, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
{
    setObjectName(QStringLiteral("TranscriptDetailBanner"));
    setCursor(Qt::PointingHandCursor);
    connect(&list, &TranscriptListViewModel::detailBannerMessageChanged, this, &TranscriptDetailBanner::follow);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // A message may already be set before the signal is connected.
    follow();
}

QString TranscriptDetailBanner::message() const
{
    return m_list.detailBannerMessage().value_or(QString());
}

QSize TranscriptDetailBanner::sizeHint() const
{
    const QFontMetrics metrics(headlineFont());
    return {2 * horizontalPadding + metrics.horizontalAdvance(message()) + 2, 2 * verticalPadding + metrics.height()};
}

void TranscriptDetailBanner::follow()
{
    // Presence decides, not the text: a message that is set but empty still shows the banner.
    setVisible(m_list.detailBannerMessage().has_value());
    setAccessibleName(message());
    updateGeometry();
    update();
}

void TranscriptDetailBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    const DetailBannerColors colors = DetailBannerColors::of(Theme::shared().scheme());
    // The nearly opaque surface goes down first, so the tint mixes with it and little of what lies
    // behind the banner shows through.
    painter.fillPath(panel, Theme::shared().color(palette::surfaceFillColor, 0.94));
    painter.fillPath(panel, colors.tint);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(panel);
    painter.setFont(headlineFont());
    painter.setPen(Theme::shared().color(palette::workspacePrimaryTextColor));
    // The same side padding as in the size hint; a message too long for the remaining width is
    // elided.
    const QRectF text = QRectF(rect()).adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    painter.drawText(text, Qt::AlignCenter,
                     QFontMetrics(headlineFont()).elidedText(message(), Qt::ElideRight, int(text.width())));
}

void TranscriptDetailBanner::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release inside the banner, so dragging off before letting go leaves the message up.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_list.dismissDetailBanner();
    QWidget::mouseReleaseEvent(event);
}

} // namespace quendel
