#pragma once

#include <QList>
#include <QObject>

class QWidget;

namespace quendel {

/// Tab and Shift+Tab walk each window in reading order rather than in the order its widgets were
/// made: side by side before top to bottom within a band (so a sidebar comes whole before the
/// column beside it), a widget before the widgets inside it. Every visible, enabled widget that
/// takes the focus by Tab is visited once per round. A text field that types a tab keeps the key.
/// In a popover (a popup other than a menu), Down and Up walk its controls the same way, as a
/// menu's rows are walked; Tab there stays Qt's.
/// Main thread; one per application.
class ReadingOrderTabbing : public QObject {
    Q_OBJECT
public:
    /// Starts handling Tab; later calls do nothing.
    static void install();

    /// The widgets of `window` that Tab visits, in their order.
    static QList<QWidget *> chain(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReadingOrderTabbing() = default;
    /// Moves the focus from `focus` to the next (or previous) widget `window` visits; false when
    /// it visits none.
    bool walk(QWidget *window, QWidget *focus, bool backward);
};

} // namespace quendel
