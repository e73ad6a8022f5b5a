#pragma once

#include "transcripts/audio/authenticatedtranscriptaudioresourceloader.h"

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <chrono>

namespace quendel {

/// Hands the remote audio to the media player, which cannot add request headers, through a
/// listener on 127.0.0.1 at an unguessable path: each request the player sends there (HEAD, or GET
/// with or without one byte range) becomes exactly one loading request of the loader, whose answer
/// is passed on as it arrives; a player that hangs up cancels its upstream transfer. Every other
/// path is answered 404. A request must name the relay's own address as its Host (so a web page
/// cannot reach it through a name of its own) and arrive whole within `requestTimeout`; at most
/// `maxConnections` are served at once. Main thread.
class TranscriptAudioRelay : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds requestTimeout{5};
    static constexpr int maxConnections = 16;

    /// `loader` must outlive the relay; `fileName` ends the address (the player reads its type from it).
    TranscriptAudioRelay(AuthenticatedTranscriptAudioResourceLoader &loader, const QString &fileName,
                         QObject *parent = nullptr);
    ~TranscriptAudioRelay() override;

    /// Starts listening on a free port of 127.0.0.1; false when none can be bound.
    bool listen();
    /// "http://127.0.0.1:<port>/<32 random hex digits>/<file name>"; empty before `listen`.
    QUrl url() const;

private:
    void accept();

    AuthenticatedTranscriptAudioResourceLoader &m_loader;
    QTcpServer m_server;
    QByteArray m_path;
    int m_connections = 0;
};

} // namespace quendel
