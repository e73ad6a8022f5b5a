#pragma once

#include <QObject>
#include <QThread>

class QNetworkAccessManager;

namespace quendel {

/// Makes the network manager every answer stream is sent through: the one place its class and its
/// redirect policy are chosen. Only a redirect to the same origin is followed, so the bearer token
/// never goes elsewhere.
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
    /// An object on the stream thread, for calls queued to it.
    QObject *context() const { return m_context; }

private:
    StreamNetwork();

    QThread m_thread;
    QObject *m_context = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
};

} // namespace quendel
