/*
 * Paints an icon and a title side by side, giving digits cells of equal width so that a title
 * whose digits change, such as a running time, keeps its size. A new title requests a new layout,
 * while a change of recording state only repaints. titleWidth() and paintEvent() must advance by
 * the same rules, or the text no longer fits the size hint.
 */
#include "transcripts/librarypanel/recordbuttonlabel.h"

#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quendel {

namespace {

constexpr int labelHeight = 22;
constexpr int iconSize = 18;
constexpr int iconSpacing = 6;

QFont titleFont()
{
    return Theme::uiFont(13, QFont::DemiBold);
}

qreal digitWidth(const QFontMetricsF &metrics)
{
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = qMax(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

} // namespace

RecordButtonLabel::RecordButtonLabel(QWidget *parent)
    : QWidget(parent)
{
    // Clicks pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RecordButtonLabel::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    // The title is painted by hand, so assistive technology needs it as a name.
    setAccessibleName(title);
    updateGeometry();
    update();
}

void RecordButtonLabel::setRecording(bool recording)
{
    if (m_recording == recording)
        return;
    m_recording = recording;
    // Both symbols share one icon box, so the size hint stays valid.
    update();
}

QString RecordButtonLabel::symbolName() const
{
    return m_recording ? QStringLiteral("stop.fill") : QStringLiteral("record.circle");
}

// With digits 8 wide and a colon 4, "12:05" takes 4 * 8 + 4 = 36, and the size hint is 18 + 6 + 36
// = 60 wide. Fractions round up so the end is not cut off.
int RecordButtonLabel::titleWidth() const
{
    const QFontMetricsF metrics(titleFont());
    const qreal digit = digitWidth(metrics);
    qreal width = 0;
    for (const QChar character : m_title)
        width += character.isDigit() ? digit : metrics.horizontalAdvance(character);
    return qCeil(width);
}

QSize RecordButtonLabel::sizeHint() const
{
    return {iconSize + iconSpacing + titleWidth(), labelHeight};
}

void RecordButtonLabel::paintEvent(QPaintEvent *)
{
    auto &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = theme.color(palette::workspacePrimaryTextColor);
    symbols::paint(painter, QRectF(0, (labelHeight - iconSize) / 2.0, iconSize, iconSize), symbolName(), colour, iconSize);
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const qreal digit = digitWidth(metrics);
    painter.setFont(font);
    painter.setPen(colour);
    // Each digit is centred in a cell of the widest digit's width.
    qreal x = iconSize + iconSpacing;
    // Centres the line vertically: with a height of 16 and an ascent of 12, the baseline is at 3 +
    // 12 = 15.
    const qreal baseline = (labelHeight - metrics.height()) / 2 + metrics.ascent();
    for (const QChar character : m_title) {
        const qreal advance = metrics.horizontalAdvance(character);
        const qreal cell = character.isDigit() ? digit : advance;
        painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(character));
        x += cell;
    }
}

} // namespace quendel
