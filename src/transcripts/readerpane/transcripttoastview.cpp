/*
 * Draws the presenter's toast as a capsule with a checkmark and one line of text. follow() runs at
 * construction and on each toastChanged, and brings visibility, accessible name and size up to
 * date. Painting reads the toast from the presenter, so the view keeps no copy. sizeHint() and
 * paintEvent() lay out with the same constants and have to change together.
 */
#include "transcripts/readerpane/transcripttoastview.h"

#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {

constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 9;
constexpr qreal symbolSize = 12;
constexpr int gap = 8;
const QColor successGreen(0x34, 0xC7, 0x59);

QFont messageFont()
{
    return Theme::uiFont(13, QFont::DemiBold);
}

} // namespace

// The dark scheme gets stronger opacities for success, 0.18 and 0.38 against 0.12 and 0.26. The
// neutral border turns from white to black in the light scheme, where white would hardly show.
ToastCapsuleColors toastCapsuleColors(TranscriptToast::Kind kind, ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::Dark;
    const auto with = [](QColor color, qreal opacity) {
        color.setAlphaF(float(opacity));
        return color;
    };
    if (kind == TranscriptToast::Kind::Success)
        return {with(successGreen, dark ? 0.18 : 0.12), with(successGreen, dark ? 0.38 : 0.26)};
    return {with(Qt::white, dark ? 0.12 : 0.28), dark ? with(Qt::white, 0.18) : with(Qt::black, 0.08)};
}

TranscriptToastView::TranscriptToastView(TranscriptToastPresenter &presenter, QWidget *parent)
    : QWidget(parent)
    , m_presenter(presenter)
{
    // Clicks go through to the widgets below the toast.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&presenter, &TranscriptToastPresenter::toastChanged, this, &TranscriptToastView::follow);
    // Picks up a toast that was already shown before the view existed.
    follow();
}

QString TranscriptToastView::message() const
{
    return m_presenter.toast() ? m_presenter.toast()->message : QString();
}

QColor TranscriptToastView::symbolColor() const
{
    const bool success = m_presenter.toast() && m_presenter.toast()->kind == TranscriptToast::Kind::Success;
    return success ? successGreen : Theme::shared().color(palette::workspaceSecondaryTextColor);
}

// Everything but the text takes 28 + 12 + 2 + 8 + 4 = 54 px, so a message 100 px wide gives a
// width of 154.
QSize TranscriptToastView::sizeHint() const
{
    const QFontMetrics metrics(messageFont());
    // A few pixels spare, as painted text may run slightly wider than its measured advance.
    return {2 * horizontalPadding + int(symbolSize) + 2 + gap + metrics.horizontalAdvance(message()) + 4,
            2 * verticalPadding + metrics.height()};
}

void TranscriptToastView::follow()
{
    setVisible(m_presenter.toast().has_value());
    setAccessibleName(message());
    updateGeometry();
    // Takes the size hint of the new message at once, also where no layout manages the view.
    adjustSize();
    update();
}

void TranscriptToastView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // The half-pixel inset keeps the 1 px border, which is drawn centred on the path, inside the
    // widget.
    capsule.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    // No glass material here: an almost opaque surface carries the kind's tint.
    const TranscriptToast::Kind kind = m_presenter.toast() ? m_presenter.toast()->kind : TranscriptToast::Kind::Neutral;
    const ToastCapsuleColors colors = toastCapsuleColors(kind, Theme::shared().scheme());
    painter.fillPath(capsule, Theme::shared().color(palette::surfaceFillColor, 0.94));
    painter.fillPath(capsule, colors.tint);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(capsule);
    // The box is 2 px larger than the symbol and moved up by 1 to stay centred: at height 36 it
    // spans 11 to 25.
    const QRectF symbol(horizontalPadding, (height() - symbolSize) / 2 - 1, symbolSize + 2, symbolSize + 2);
    symbols::paint(painter, symbol, QStringLiteral("checkmark"), symbolColor(), symbolSize);
    painter.setFont(messageFont());
    painter.setPen(Theme::shared().color(palette::workspacePrimaryTextColor));
    // Starts at 14 + 12 + 2 + 8 = 36 and ends 14 before the right edge. A width of 154 leaves 104
    // px for a 100 px message; a narrower view elides it.
    const QRectF text = QRectF(rect()).adjusted(horizontalPadding + symbolSize + 2 + gap, 0, -horizontalPadding, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(messageFont()).elidedText(message(), Qt::ElideRight, int(text.width())));
}

} // namespace quendel
