#include "windowclick.h"

#include <QCoreApplication>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QThread>
#include <QTimer>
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

/// Waits (at most two seconds) until the control's place in its window has stayed the same for 60 ms.
void settlePosition(const QWidget *control, const QWidget *window)
{
    QElapsedTimer sinceMoved;
    sinceMoved.start();
    QElapsedTimer overall;
    overall.start();
    QRect last(control->mapTo(window, QPoint()), control->size());
    while (sinceMoved.elapsed() < 60 && overall.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
        const QRect now(control->mapTo(window, QPoint()), control->size());
        if (now != last) {
            last = now;
            sinceMoved.restart();
        }
    }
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
    // A user aims where the control rests: layouts and animations still under way move it first.
    settlePosition(control, window);
    // The pointer moves there first, as a user's does: hovering may bring up something over the control.
    const QPoint inWindow = control->mapTo(window, pointIn(control, at));
    QTest::mouseMove(handle, inWindow);
    QCoreApplication::processEvents();
    QWidget *hit = widgetHitAt(control, at);
    EXPECT_TRUE(isWithin(hit, control))
        << "a click on " << control->metaObject()->className() << " '" << control->objectName().toStdString()
        << "' lands on " << hit->metaObject()->className() << " '" << hit->objectName().toStdString() << "'";
    QTest::mouseClick(handle, button, modifiers, control->mapTo(window, pointIn(control, at)));
    return hit;
}

bool clickOpeningMenu(QWidget *control, const std::function<void(QMenu *)> &choose, Qt::MouseButton button, QPoint at)
{
    bool chosen = false;
    QTimer watching;
    watching.setInterval(20);
    QObject::connect(&watching, &QTimer::timeout, &watching, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        watching.stop();
        chosen = true;
        choose(menu);
    });
    watching.start();
    clickInWindow(control, button, {}, at);
    QElapsedTimer waited;
    waited.start();
    while (!chosen && waited.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_TRUE(chosen) << "no menu opened";
    return chosen;
}

void clickToChoose(QComboBox *picker, int index)
{
    ASSERT_NE(picker, nullptr);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, picker->count());
    clickInWindow(picker);
    QAbstractItemView *list = picker->view();
    QElapsedTimer waited;
    waited.start();
    while (!list->isVisible() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(list->isVisible()) << "the list did not open";
    const QModelIndex row = picker->model()->index(index, picker->modelColumn());
    list->scrollTo(row);
    QCoreApplication::processEvents();
    clickInWindow(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    waited.restart();
    while (list->isVisible() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(list->isVisible()) << "the list stayed open";
}

} // namespace quendel::test
