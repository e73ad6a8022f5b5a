#pragma once

#include <QObject>

namespace quendel {

/// The wheel over a scrolled page scrolls the page: a combo box, spin box or slider inside a
/// scroll area takes the wheel only while it has the focus, and the wheel no longer gives it the
/// focus. An unfocused one passes the wheel on to the page around it, so scrolling a settings pane
/// never changes (and saves) a value under the pointer. Main thread; one per application.
class ScrolledControlWheel : public QObject {
    Q_OBJECT
public:
    /// Starts guarding every such control of the application; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ScrolledControlWheel() = default;
};

} // namespace quendel
