#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace quendel {

class FocusRingOverlay;

/// The keyboard focus ring of the whole application: once the user moves the focus with the
/// keyboard (Tab, Shift+Tab, a shortcut), whichever widget holds the focus, standard or painted by
/// us, is outlined by the theme's accent ring, drawn inside its edge so no parent clips it; a click
/// puts the ring away until the keyboard moves the focus again. Main thread; one per application.
class FocusRing : public QObject {
    Q_OBJECT
public:
    /// Starts following the focus; later calls do nothing.
    static void install();

    /// The widget the ring surrounds, if it shows.
    static QWidget *target();

    /// A control inside a rounded container sets this property to the container (a QWidget *):
    /// the ring then follows the container's edge instead of drawing a second shape inside it.
    static constexpr const char *hostProperty = "focusRingHost";
    /// The corner radius (a qreal) of the ring around a widget that sets it; 6 otherwise.
    static constexpr const char *radiusProperty = "focusRingRadius";
    /// A list that rings its current item itself sets this (true): the ring around the whole list
    /// is not drawn, and the list repaints as the ring comes and goes (it asks `target()`).
    static constexpr const char *itemsProperty = "focusRingOnItems";

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusRing() = default;
    void surround(QWidget *widget);

    QPointer<FocusRingOverlay> m_overlay;
    bool m_keyboardMode = false;
};

} // namespace quendel
