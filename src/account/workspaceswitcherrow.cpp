#include "account/workspaceswitcherrow.h"

#include "core/localizedtext.h"
#include "ui/design/focusring.h"
#include "ui/design/returnclicks.h"
#include "ui/design/mnemonicsafe.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

WorkspaceSwitcherRow::WorkspaceSwitcherRow(const QuendelWorkspace &workspace, bool isSelected, QWidget *parent)
    : QAbstractButton(parent)
    , m_organization(workspace.type == WorkspaceKind::Organization)
    , m_name(workspace.displayName())
{
    setObjectName(workspace.uuid);
    // The name is painted as written; the button's text only must not make a shortcut of its "&".
    setText(mnemonicSafe(m_name));
    setCheckable(true);
    setChecked(isSelected);
    // A click selects; it never unticks the row itself.
    connect(this, &QAbstractButton::toggled, this, [this, isSelected] { setChecked(isSelected); });
    setAccessibleName(m_name);
    FocusRing::repaintOnModeChange(*this);
    setAccessibleDescription(isSelected ? localizedText(QStringLiteral("common.selected"), QStringLiteral("Selected")) : QString());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    // The keyboard's ring is the application's, along the row's corners.
    setProperty(FocusRing::radiusProperty, qreal(7));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(Theme::uiFont(13, isSelected ? QFont::DemiBold : QFont::Normal));
}

QSize WorkspaceSwitcherRow::sizeHint() const
{
    return {8 + 26 + 9 + QFontMetrics(font()).horizontalAdvance(m_name) + 9 + 16 + 8, 36};
}

void WorkspaceSwitcherRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colors = palette();
    const QColor accent = colors.color(QPalette::Highlight);
    const QColor secondary = colors.color(QPalette::PlaceholderText);
    // The pointer's mark gives way while the keyboard's ring marks the focused row.
    if ((underMouse() && !FocusRing::keyboardMode()) || FocusRing::showsOn(this)) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, Theme::shared().systemPrimary(0.075));
    }
    const QColor kindColor = m_organization ? accent : secondary;
    const QRectF tile(8, (height() - 26) / 2.0, 26, 26);
    QColor tileFill = kindColor;
    tileFill.setAlphaF(0.13f);
    QPainterPath tileShape;
    tileShape.addRoundedRect(tile, 6, 6);
    painter.fillPath(tileShape, tileFill);
    symbols::paint(painter, tile.adjusted(5, 5, -5, -5),
                   m_organization ? QStringLiteral("building.2") : QStringLiteral("person.crop.circle"), kindColor, 13);

    const qreal nameLeft = tile.right() + 9;
    const qreal nameRight = width() - 8 - (isChecked() ? 16 + 9 : 0);
    painter.setFont(font());
    painter.setPen(colors.color(QPalette::WindowText));
    const QRectF name(nameLeft, 0, nameRight - nameLeft, height());
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(m_name, Qt::ElideRight, int(name.width())));
    if (isChecked())
        symbols::paint(painter, QRectF(width() - 8 - 16, (height() - 16) / 2.0, 16, 16), QStringLiteral("checkmark"),
                       accent, 12);
}

void WorkspaceSwitcherRow::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnReturn(*this, *event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace quendel
