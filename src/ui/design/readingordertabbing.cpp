#include "ui/design/readingordertabbing.h"

#include "ui/design/scrollintoview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>

namespace quendel {

namespace {

bool takesTabFocus(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() && !widget->focusProxy();
}

/// The visible child widgets of `parent` in reading order: in bands of widgets that overlap from
/// top to bottom, each band from left to right.
QList<QWidget *> childrenInReadingOrder(const QWidget *parent)
{
    QList<QWidget *> children;
    for (QObject *object : parent->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && !child->isHidden())
            children.append(child);
    }
    std::stable_sort(children.begin(), children.end(), [](const QWidget *a, const QWidget *b) {
        return a->y() < b->y();
    });
    QList<QWidget *> ordered;
    for (qsizetype first = 0; first < children.size();) {
        qsizetype end = first + 1;
        int bandBottom = children[first]->geometry().bottom();
        while (end < children.size() && children[end]->y() <= bandBottom) {
            bandBottom = std::max(bandBottom, children[end]->geometry().bottom());
            ++end;
        }
        QList<QWidget *> band = children.mid(first, end - first);
        std::stable_sort(band.begin(), band.end(), [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
        ordered.append(band);
        first = end;
    }
    return ordered;
}

void collect(const QWidget *parent, QList<QWidget *> &chain)
{
    for (QWidget *child : childrenInReadingOrder(parent)) {
        if (takesTabFocus(child))
            chain.append(child);
        collect(child, chain);
    }
}

/// A text field where Tab types a tab character.
bool typesTabs(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return !edit->tabChangesFocus() && !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->tabChangesFocus() && !edit->isReadOnly();
    return false;
}

ReadingOrderTabbing *installed = nullptr;

} // namespace

void ReadingOrderTabbing::install()
{
    if (installed)
        return;
    installed = new ReadingOrderTabbing;
    installed->setParent(qApp);
    qApp->installEventFilter(installed);
}

QList<QWidget *> ReadingOrderTabbing::chain(QWidget *window)
{
    QList<QWidget *> widgets;
    if (window)
        collect(window, widgets);
    return widgets;
}

bool ReadingOrderTabbing::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    QWidget *focus = QApplication::focusWidget();
    QWidget *popup = QApplication::activePopupWidget();
    if (popup) {
        // A popover walks its controls with Down and Up as a menu walks its rows; Tab stays Qt's.
        // Fields, lists and pickers keep their arrows, and a menu walks its own rows.
        const bool walkable = (watched == popup && (!focus || !popup->isAncestorOf(focus)))
            || (watched == focus && qobject_cast<QAbstractButton *>(focus) && popup->isAncestorOf(focus));
        const bool arrow = (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && !(key->modifiers() & ~Qt::KeypadModifier);
        if (!arrow || !walkable || qobject_cast<QMenu *>(popup))
            return QObject::eventFilter(watched, event);
        return walk(popup, focus, key->key() == Qt::Key_Up);
    }
    const bool backward = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    const bool forward = key->key() == Qt::Key_Tab && !backward;
    if ((!forward && !backward) || watched != focus || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        || typesTabs(focus))
        return QObject::eventFilter(watched, event);
    return walk(focus->window(), focus, backward) || QObject::eventFilter(watched, event);
}

bool ReadingOrderTabbing::walk(QWidget *window, QWidget *focus, bool backward)
{
    const QList<QWidget *> widgets = chain(window);
    if (widgets.isEmpty())
        return false;
    // The focus may sit in a widget Tab does not visit (a proxy's target, a click's choice): the
    // walk goes on from the nearest visited widget that holds it.
    qsizetype at = -1;
    for (QWidget *holder = focus; holder && holder != window && at < 0; holder = holder->parentWidget())
        at = widgets.indexOf(holder);
    const qsizetype count = widgets.size();
    const qsizetype next = at < 0 ? (backward ? count - 1 : 0) : (at + (backward ? count - 1 : 1)) % count;
    widgets[next]->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // Qt's own Tab would have scrolled the widget's area to it; this one says so itself.
    scrollIntoView(*widgets[next]);
    return true;
}

} // namespace quendel
