/*
 * Paints a checkable button as a rounded track with a knob, reading the state that the base class
 * keeps.
 */
#include "calendar/calendarpreferenceswitch.h"

#include "ui/design/focusring.h"
#include "ui/design/theme.h"

#include <QPainter>

namespace quendel {

CalendarPreferenceSwitch::CalendarPreferenceSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The size must be fixed before the ring's radius is taken from height(): 18 high gives 9.
    setFixedSize(sizeHint());
    // The keyboard's ring is the application's, round at the ends like the track.
    setProperty(FocusRing::radiusProperty, height() / 2.0);
}

void CalendarPreferenceSwitch::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? theme.color(palette::workspaceAccentColor) : theme.color(palette::workspaceSecondaryTextColor, 0.35));
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // At 32 by 18 the track runs from x 1 to 31 and the knob is 12 wide, so its left edge is at 3
    // when off and at 31 - 2 - 12 = 17 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace quendel
