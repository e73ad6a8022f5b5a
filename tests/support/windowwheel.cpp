#include "windowwheel.h"

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace quendel::test {

QWidget *wheelInWindow(QWidget *control, int notches, QPoint at)
{
    if (!control || !control->isVisible() || !control->window()->windowHandle()) {
        ADD_FAILURE() << "nothing visible to turn the wheel over";
        return nullptr;
    }
    QWidget *window = control->window();
    const QPoint inWindow = control->mapTo(window, at == QPoint(-1, -1) ? control->rect().center() : at);
    QTest::mouseMove(window->windowHandle(), inWindow);
    QCoreApplication::processEvents();
    QWidget *hit = window->childAt(inWindow);
    if (!hit)
        hit = window;
    QWheelEvent wheel(hit->mapFrom(window, QPointF(inWindow)), window->mapToGlobal(QPointF(inWindow)), QPoint(),
                      QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // As the window system delivers it: Qt propagates only a wheel that comes from the desktop, and
    // `sendEvent` would mark it as the program's own.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(hit, &wheel);
    QCoreApplication::processEvents();
    return hit;
}

} // namespace quendel::test
