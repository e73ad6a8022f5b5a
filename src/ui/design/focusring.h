#pragma once

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

namespace quendel {

/// The keyboard focus ring of the whole application: once the user moves the focus with the
/// keyboard (Tab, Shift+Tab, a shortcut), whichever widget holds the focus, standard or painted by
/// us, is outlined by the theme's ring (the style's focus frame); a click puts the ring away until
/// the keyboard moves the focus again. Main thread; one per application.
class FocusRing : public QObject {
    Q_OBJECT
public:
    /// Starts following the focus; later calls do nothing.
    static void install();

    /// The widget the ring surrounds, if it shows.
    static QWidget *target();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusRing() = default;
    void surround(QWidget *widget);

    QPointer<QFocusFrame> m_frame;
    bool m_keyboardMode = false;
};

} // namespace quendel
