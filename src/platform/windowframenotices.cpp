/*
 * Learns from the X server, over Qt's own connection, how wide the window manager's frames are.
 * One function asks for the current value, and an application-wide event filter reports when it
 * changes. The filter passes on only the window's id, so a receiver has to ask for the sides
 * itself. Without the xcb platform both stay idle.
 */
#include "platform/windowframenotices.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QtMath>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace quendel {

namespace {

// XCB allocates replies with malloc and leaves them to the caller to free.
template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_connection_t *xConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t frameExtentsAtom(xcb_connection_t *connection)
{
    // The 0 below creates the atom if no client has used the name yet, so a window manager started
    // later gets the same value. The length leaves out the terminating null.
    static constexpr char name[] = "_NET_FRAME_EXTENTS";
    const XReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

std::optional<QMargins> announcedFrame(const QWindow &window)
{
    // The handle is tested first because `winId()` would create the native window.
    xcb_connection_t *connection = window.handle() ? xConnection() : nullptr;
    const QScreen *screen = window.screen();
    if (!connection || !screen)
        return std::nullopt;
    static const xcb_atom_t atom = frameExtentsAtom(connection);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    const XReply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, xcb_window_t(window.winId()), atom, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &std::free);
    // A property that is not set still brings a reply, with format 0, so a null test alone would
    // not do.
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) != 4 * 4)
        return std::nullopt;
    // Left, right, top, bottom, in device pixels; a window manager's frame is never near 2^16.
    const auto *sides = static_cast<const quint32 *>(xcb_get_property_value(property.get()));
    const qreal ratio = screen->devicePixelRatio();
    // Rounds up so the frame is never understated: 37 pixels at a ratio of 1.5 give 25.
    const auto scaled = [ratio](quint32 side) { return qCeil(qreal(std::min<quint32>(side, 1u << 16)) / ratio); };
    // QMargins takes left, top, right, bottom, hence the swapped middle indices.
    return QMargins(scaled(sides[0]), scaled(sides[2]), scaled(sides[1]), scaled(sides[3]));
}

WindowFrameNotices &WindowFrameNotices::shared()
{
    static WindowFrameNotices *notices = new WindowFrameNotices;
    return *notices;
}

WindowFrameNotices::WindowFrameNotices()
{
    // The application object must exist by the first call, as it becomes the parent and carries
    // the filter.
    setParent(qApp);
    if (xcb_connection_t *connection = xConnection()) {
        m_frameAtom = frameExtentsAtom(connection);
        // Qt asks the X server for the property changes of its top-level windows already.
        qApp->installNativeEventFilter(this);
    }
}

bool WindowFrameNotices::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_frameAtom == XCB_ATOM_NONE)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client; masking it accepts both kinds.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    // A removed property is not reported.
    if (change->atom == m_frameAtom && change->state == XCB_PROPERTY_NEW_VALUE)
        emit frameAnnounced(WId(change->window));
    // Qt still handles the event itself.
    return false;
}

} // namespace quendel
