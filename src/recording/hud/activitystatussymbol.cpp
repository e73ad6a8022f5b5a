/*
 * Draws either a named symbol or a progress ring. `symbolName` makes that choice for both
 * `ringFraction` and painting, so the three stay consistent; an empty name stands for the ring.
 */
#include "recording/hud/activitystatussymbol.h"

#include "ui/design/palette.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QPainter>
#include <cmath>

namespace quendel {

ActivityStatusSymbol::ActivityStatusSymbol(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(18, 18);
}

void ActivityStatusSymbol::setStatus(bool hasError, bool isReady, std::optional<double> progress)
{
    m_hasError = hasError;
    m_isReady = isReady;
    m_progress = progress;
    update();
}

QString ActivityStatusSymbol::symbolName() const
{
    // The order is the priority: an error hides readiness, and both hide progress. The empty name
    // is reached only with a progress value set, which is why `ringFraction` may dereference it.
    if (m_hasError)
        return QStringLiteral("exclamationmark.circle.fill");
    if (m_isReady)
        return QStringLiteral("checkmark.circle.fill");
    if (!m_progress)
        return QStringLiteral("waveform");
    return {};
}

std::optional<double> ActivityStatusSymbol::ringFraction() const
{
    if (!symbolName().isEmpty())
        return std::nullopt;
    // A fraction that is not a number draws an empty ring.
    return std::isnan(*m_progress) ? 0.0 : std::clamp(*m_progress, 0.0, 1.0);
}

void ActivityStatusSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QString name = symbolName();
    if (!name.isEmpty()) {
        const QColor color = m_hasError ? QColor(255, 149, 0) : m_isReady ? QColor(52, 199, 89)
                                                                          : Theme::shared().color(palette::workspaceAccentColor);
        symbols::paint(painter, bounds, name, color, 15);
        return;
    }
    // The inset leaves a 12-point circle in the 18-point box, with room for half of the 2-point
    // pen outside it.
    const QRectF ring = bounds.adjusted(3, 3, -3, -3);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.2f);
    painter.setPen(QPen(track, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    // Has a value here, since the empty name was just checked.
    const double fraction = *ringFraction();
    if (fraction <= 0)
        return;
    // The arc starts at twelve o'clock and its negative span runs clockwise: 0.25 gives -1440, a
    // quarter turn.
    painter.setPen(QPen(Theme::shared().color(palette::workspaceAccentColor), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
    painter.drawArc(ring, 90 * 16, -int(std::lround(fraction * 360 * 16)));
}

} // namespace quendel
