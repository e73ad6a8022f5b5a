/*
 * Asks the X server where a window's client area lies and converts the answer from device pixels
 * to Qt's coordinates, giving nothing as soon as a step fails.
 */
#include "platform/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace quendel {

std::optional<QPoint> placedWindowPosition(const QWindow &window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.handle())
        return std::nullopt;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    const QScreen *screen = window.screen();
    if (!connection || !screen)
        return std::nullopt;
    const xcb_window_t id = xcb_window_t(window.winId());
    const xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!root)
        return std::nullopt;
    // Translating the window's own (0, 0) to the root gives its place on the screen even inside a
    // window manager's frame, where its stored position would be relative to that frame.
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> placed(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root->root, 0, 0), nullptr),
        &std::free);
    if (!placed)
        return std::nullopt;
    // Qt keeps a screen's origin in device pixels and scales what lies within it.
    const QPoint origin = screen->geometry().topLeft();
    const QPoint device(placed->dst_x, placed->dst_y);
    // With origin (1920, 0) and ratio 2, device (2120, 100) becomes (2020, 50).
    return origin + (device - origin) / screen->devicePixelRatio();
}

} // namespace quendel
