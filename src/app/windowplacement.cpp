/*
 * Restores a window's saved rectangle and maximized state on construction, and writes both back
 * when the window closes or hides. The object is a child of the window, so it is destroyed with
 * it. Restoring comes first, before the event filter and the frame keeper are attached.
 */
#include "app/windowplacement.h"

#include "ui/design/frameonscreen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace quendel {

namespace {

// For the key "main" the entries are "main/geometry" and "main/maximized". Changing a suffix would
// leave the values already saved unread.
QString geometryKey(const QString &key)
{
    return key + QStringLiteral("/geometry");
}

QString maximizedKey(const QString &key)
{
    return key + QStringLiteral("/maximized");
}

/// The screen whose available area holds the centre of `rect`; null when no present screen does.
QScreen *screenHolding(const QRect &rect)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(rect.center()))
            return screen;
    return nullptr;
}

} // namespace

WindowPlacement::WindowPlacement(QWidget &window, QSettings &settings, QString key, QSize defaultSize,
                                 QSize minimumSize)
    : QObject(&window)
    , m_window(window)
    , m_settings(settings)
    , m_key(std::move(key))
    , m_defaultSize(defaultSize)
    , m_minimumSize(minimumSize)
{
    restore();
    window.installEventFilter(this);
    FrameOnScreen::keep(window);
}

void WindowPlacement::restore()
{
    const QRect saved = m_settings.value(geometryKey(m_key)).toRect();
    // A missing entry reads as an invalid rectangle. That case and a centre on no present screen
    // both fall back to the default size, centred on the primary screen.
    QScreen *screen = saved.isValid() ? screenHolding(saved) : nullptr;
    QRect wanted = saved;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
        wanted = QRect(QPoint(), m_defaultSize);
        if (screen)
            wanted.moveCenter(screen->availableGeometry().center());
    }
    // Without any screen there is no area to fit to, so the sizes are applied as given.
    if (!screen) {
        m_window.setMinimumSize(m_minimumSize);
        m_window.resize(m_defaultSize);
        return;
    }
    const QRect available = screen->availableGeometry();
    // A minimum of 1000x800 on an available area of 1280x720 becomes 1000x720; uncapped, it would
    // force the window past the screen whatever geometry follows.
    m_window.setMinimumSize(m_minimumSize.boundedTo(available.size()));
    m_window.setGeometry(FrameOnScreen::fitted(wanted, available));
    // Set after the geometry, so that leaving the maximized state returns to that rectangle. If
    // the saved place is on no present screen, the flag is ignored.
    if (screen == screenHolding(saved) && m_settings.value(maximizedKey(m_key)).toBool())
        m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
}

void WindowPlacement::save()
{
    // The normal geometry is the rectangle without maximizing; the plain geometry of a maximized
    // window would lose it.
    m_settings.setValue(geometryKey(m_key), m_window.normalGeometry());
    m_settings.setValue(maximizedKey(m_key), m_window.isMaximized());
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // Hiding from code sends no close event, so both are watched.
    if (watched == &m_window && (event->type() == QEvent::Close || event->type() == QEvent::Hide))
        save();
    return QObject::eventFilter(watched, event);
}

} // namespace quendel
