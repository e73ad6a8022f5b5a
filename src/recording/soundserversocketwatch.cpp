/*
 * Watches the folder of the sound server's local socket with inotify and calls a handler when an
 * entry with the socket's name is created, moved in or has its attributes changed. `start` works
 * out the path, opens the descriptor and registers it with the main loop, whose callback leads to
 * `readEvents`. `stop` undoes this and is also run by `start` and the destructor, so an object
 * holds at most one watch. The loop's API must outlive the watch, because `stop` calls it.
 */
#include "recording/soundserversocketwatch.h"

#include <pulse/mainloop-api.h>

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <sys/inotify.h>
#include <unistd.h>

namespace quendel {

SoundServerSocketWatch::~SoundServerSocketWatch()
{
    stop();
}

// With `PULSE_SERVER` set to "tcp:host unix:/run/p" this gives "/run/p"; a set variable without a
// local address gives an empty path and does not fall back to the runtime folder.
QByteArray SoundServerSocketWatch::socketPath()
{
    const QByteArray servers = qgetenv("PULSE_SERVER");
    if (!servers.isEmpty()) {
        // A list of addresses, tried in turn: the first local socket is the one to watch.
        for (const QByteArray &server : servers.split(' ')) {
            if (server.startsWith("unix:"))
                return server.mid(5);
            if (server.startsWith('/'))
                return server;
        }
        return {};
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QByteArray() : runtime + "/pulse/native";
}

bool SoundServerSocketWatch::start(pa_mainloop_api *api, std::function<void()> appeared)
{
    stop();
    const QByteArray path = socketPath();
    if (path.isEmpty())
        return false;
    const QFileInfo socket(QString::fromLocal8Bit(path));
    // Non-blocking, because `readEvents` reads until nothing is left and would otherwise hang the
    // loop's thread.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;
    // The server binds a new socket, or (set up elsewhere) renames one into place.
    if (inotify_add_watch(m_fd, QFile::encodeName(socket.absolutePath()).constData(),
                          IN_CREATE | IN_MOVED_TO | IN_ATTRIB)
        < 0) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_api = api;
    m_name = QFile::encodeName(socket.fileName());
    m_appeared = std::move(appeared);
    m_event = api->io_new(
        api, m_fd, PA_IO_EVENT_INPUT,
        [](pa_mainloop_api *, pa_io_event *, int, pa_io_event_flags_t, void *userdata) {
            static_cast<SoundServerSocketWatch *>(userdata)->readEvents();
        },
        this);
    return true;
}

void SoundServerSocketWatch::stop()
{
    // The event goes before the descriptor is closed, so the loop never polls a closed or reused
    // number.
    if (m_event) {
        m_api->io_free(m_event);
        m_event = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_appeared = nullptr;
}

void SoundServerSocketWatch::readEvents()
{
    alignas(inotify_event) std::array<char, 4096> buffer;
    bool appeared = false;
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + offset);
            // The watch covers the whole folder, so other entries are filtered out by name; an
            // event on the folder itself carries no name.
            if (event->len > 0 && m_name == event->name)
                appeared = true;
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    // A copy: the handler may stop the watch.
    if (const std::function<void()> handler = m_appeared; appeared && handler)
        handler();
}

} // namespace quendel
