#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace quendel {

class FocusRingOverlay;

/// The keyboard focus ring of the whole application: once the user walks the focus with the
/// keyboard (Tab, Shift+Tab, the arrows), whichever widget holds the focus, standard or painted by
/// us, is outlined by the theme's accent ring, drawn inside its edge so no parent clips it; a mouse
/// press puts the ring away until such a key is pressed again. It is the one place that decides
/// whether a ring shows: controls draw no focus mark of their own on `hasFocus()`. Main thread;
/// one per application.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusRing() = default;
    void setKeyboardMode(bool on);
    void surround(QWidget *widget);

    QPointer<FocusRingOverlay> m_overlay;
    bool m_keyboardMode = false;
};

} // namespace quendel
