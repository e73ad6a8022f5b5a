/*
 * Paints a rail button from two flags, selected and hovered, and repaints when either changes. The
 * owner sets the selection through `setSelected`, as a click does not alter it here, while enter
 * and leave events keep the hover. `paintEvent` takes its fill from `backgroundColor` and lays the
 * symbol over it.
 */
#include "ui/shell/workspacerailbutton.h"

#include "ui/design/focusring.h"
#include "ui/design/selectableaccessibility.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

WorkspaceRailButton::WorkspaceRailButton(const QString &title, const QString &symbol, bool selected, bool isAI,
                                         QWidget *parent)
    : QAbstractButton(parent)
    , m_title(title)
    , m_symbol(symbol)
    , m_selected(selected)
    , m_isAI(isAI)
{
    installSelectableAccessibility();
    setFixedSize(side, side);
    setToolTip(plainRichText(title));
    setAccessibleName(title);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by the Tab key and not by a click.
    setFocusPolicy(Qt::TabFocus);
    // The keyboard's ring is the application's, along the button's own corners.
    setProperty(FocusRing::radiusProperty, qreal(10));
    // Colours are looked up at each paint, so a theme change needs no more than a repaint.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// Setting the value it already has returns early, with neither a repaint nor an announcement.
void WorkspaceRailButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
    // A state change is announced with the state that changed (the plain event asserts on it).
    QAccessible::State state;
    // This flag names which state changed, not its new value, so it is true for a deselection as
    // well.
    state.selected = true;
    QAccessibleStateChangeEvent changed(this, state);
    QAccessible::updateAccessibility(&changed);
}

// Selection is tested first, so a selected button looks the same with or without the pointer over
// it.
QColor WorkspaceRailButton::backgroundColor() const
{
    auto &theme = Theme::shared();
    if (m_selected)
        return theme.color(palette::selectedItemFillColor);
    if (m_hovered)
        return theme.color(palette::workspacePrimaryTextColor, 0.06);
    return Qt::transparent;
}

void WorkspaceRailButton::paintEvent(QPaintEvent *)
{
    auto &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The radius equals the one given to the focus ring in the constructor; change both together.
    shape.addRoundedRect(rect(), 10, 10);
    painter.fillPath(shape, backgroundColor());
    symbols::paint(painter, rect(), m_symbol,
                   theme.color(m_isAI ? palette::workspaceAssistantColor : palette::workspacePrimaryTextColor), 18);
}

void WorkspaceRailButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WorkspaceRailButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace quendel
