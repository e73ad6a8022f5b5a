#pragma once

#include <QByteArray>
#include <functional>

struct pa_mainloop_api;
struct pa_io_event;

namespace quendel {

/// Tells, on a PulseAudio main loop's thread, when the sound server's socket appears (the server
/// came back): the folder of the socket that `PULSE_SERVER` names, or else
/// `$XDG_RUNTIME_DIR/pulse/native`, is watched with inotify. A server reached otherwise (over the
/// network) is not watched; the caller's own retries find it.
class SoundServerSocketWatch {
public:
    SoundServerSocketWatch() = default;
    ~SoundServerSocketWatch();
    SoundServerSocketWatch(const SoundServerSocketWatch &) = delete;
    SoundServerSocketWatch &operator=(const SoundServerSocketWatch &) = delete;

    /// Watches until `stop`; `appeared` runs on the loop's thread. Returns whether it watches.
    bool start(pa_mainloop_api *api, std::function<void()> appeared);
    void stop();
    bool isWatching() const { return m_fd >= 0; }

    /// The path of the socket the client library connects to; empty for a server that is not
    /// reached through a local socket.
    static QByteArray socketPath();

private:
    void readEvents();

    pa_mainloop_api *m_api = nullptr;
    pa_io_event *m_event = nullptr;
    int m_fd = -1;
    QByteArray m_name;
    std::function<void()> m_appeared;
};

} // namespace quendel
