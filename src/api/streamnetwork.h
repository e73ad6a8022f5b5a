#pragma once

#include <QObject>
#include <QThread>

class QNetworkAccessManager;

namespace quendel {

/// Makes the network manager every answer stream is sent through: the one place its class and its
/// redirect policy are chosen. It follows no redirect: a stream follows one within its origin
/// only, so the bearer token never goes elsewhere.
QNetworkAccessManager *makeStreamNetworkManager(QObject *parent);

/// The one long-lived thread that every answer stream is read on, with its one network manager, so
/// that answers reuse the service's connections. Made on first use from the main thread; ends
/// with the application object, aborting what still runs there.
class StreamNetwork : public QObject {
    Q_OBJECT
public:
    /// Main thread.
    static StreamNetwork &instance();
    ~StreamNetwork() override;

    /// The thread to move a transfer to.
    QThread *thread() { return &m_thread; }
    /// Lives on the stream thread: use it only there.
    QNetworkAccessManager *manager() const { return m_manager; }
    /// Stream thread: later streams go through a new manager. For a transfer stopped before its
    /// head was whole: Qt 6.4's HTTP thread reads a head that never ends without ever taking the
    /// abort, and every other stream of that manager would wait behind it.
    void retireManager();
    /// An object on the stream thread, for calls queued to it.
    QObject *context() const { return m_context; }

private:
    StreamNetwork();

    QThread m_thread;
    QObject *m_context = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
};

} // namespace quendel
