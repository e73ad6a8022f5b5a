#include "windowclick.h"

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace quendel::test {

namespace {

QPoint pointIn(const QWidget *control, QPoint at)
{
    return at == QPoint(-1, -1) ? control->rect().center() : at;
}

bool isWithin(const QWidget *widget, const QWidget *control)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == control)
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

} // namespace

QWidget *widgetHitAt(QWidget *control, QPoint at)
{
    QWidget *window = control->window();
    const QPoint inWindow = control->mapTo(window, pointIn(control, at));
    QWidget *hit = window->childAt(inWindow);
    return hit ? hit : window;
}

QWidget *clickInWindow(QWidget *control, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
{
    if (!control || !control->isVisible()) {
        ADD_FAILURE() << "nothing visible to click";
        return nullptr;
    }
    QWidget *window = control->window();
    QWindow *handle = window->windowHandle();
    if (!handle) {
        ADD_FAILURE() << "the window of " << control->objectName().toStdString() << " is not shown";
        return nullptr;
    }
    QWidget *hit = widgetHitAt(control, at);
    EXPECT_TRUE(isWithin(hit, control))
        << "a click on " << control->metaObject()->className() << " '" << control->objectName().toStdString()
        << "' lands on " << hit->metaObject()->className() << " '" << hit->objectName().toStdString() << "'";
    // Window coordinates are the QWindow's: the widget's map to its window widget, less nothing, since a
    // top-level widget's geometry and its window handle's agree.
    const QPoint inWindow = control->mapTo(window, pointIn(control, at));
    QTest::mouseMove(handle, inWindow);
    QTest::mouseClick(handle, button, modifiers, inWindow);
    return hit;
}

} // namespace quendel::test
