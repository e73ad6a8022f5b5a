#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace quendel {

class FocusRingOverlay;

/// The keyboard focus ring of the whole application: once the user walks the focus with the
/// keyboard (Tab, Shift+Tab, the arrows), in a window or a popover, whichever widget holds the
/// focus, standard or painted by us, is outlined by the ring, drawn inside its edge so no parent
/// clips it, and scrolled into view; a mouse press puts the ring away until such a key is pressed
/// again. The ring is the accent with a band of the colour drawn on the accent inside it, so it
/// shows on any fill, the accent's included. It is the one place that decides whether a ring
/// shows: controls draw no focus mark of their own on `hasFocus()`, and a pointer's mark (a hovered
/// row) gives way while the keyboard is in use. Main thread; one per application.
class FocusRing : public QObject {
    Q_OBJECT
public:
    /// Starts following the focus; later calls do nothing. Installed after every application-wide
    /// filter that takes keys (the last installed sees events first), so it sees each Tab.
    static void install();

    /// Whether the keyboard, not the mouse, last moved the user's focus.
    static bool keyboardMode();
    /// Whether `widget` holds the focus and the keyboard brought it there: a control that draws
    /// its own focus mark asks this, never `hasFocus()` alone.
    static bool showsOn(const QWidget *widget);

    /// The widget the ring surrounds, if it shows.
    static QWidget *target();
    /// The widget the pointer pressed last, while it lives: the control a click used, which a
    /// button that takes no focus from a click does not say otherwise.
    static QWidget *lastPressed();

    /// Repaints `widget` whenever keyboard use starts or ends: a control whose pointer mark gives
    /// way to the keyboard (it asks `keyboardMode()`) calls this once.
    static void repaintOnModeChange(QWidget &widget);

    /// A control inside a rounded container sets this property to the container (a QWidget *):
    /// the ring then follows the container's edge instead of drawing a second shape inside it.
    static constexpr const char *hostProperty = "focusRingHost";
    /// The corner radius (a qreal) of the ring around a widget that sets it; 6 otherwise.
    static constexpr const char *radiusProperty = "focusRingRadius";
    /// A control that draws the ring itself, around its current item (a list) or inside an edge
    /// that already means something (a chosen tile), sets this (true): the ring around the whole
    /// control is not drawn, and the control repaints as the ring comes and goes (it asks
    /// `showsOn` or `target()`).
    static constexpr const char *ownRingProperty = "focusRingOwn";

signals:
    void keyboardModeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusRing() = default;
    void setKeyboardMode(bool on);
    void surround(QWidget *widget);

    QPointer<FocusRingOverlay> m_overlay;
    QPointer<QWidget> m_lastPressed;
    quint64 m_lastPressTime = 0;
    bool m_keyboardMode = false;
};

} // namespace quendel
