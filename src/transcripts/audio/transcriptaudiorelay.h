#pragma once

#include "transcripts/audio/authenticatedtranscriptaudioresourceloader.h"

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

namespace quendel {

/// Hands the remote audio to the media player, which cannot add request headers, through a
/// listener on 127.0.0.1 at an unguessable path: each request the player sends there (HEAD, or GET
/// with or without one byte range) becomes exactly one loading request of the loader, whose answer
/// is passed on as it arrives; a player that hangs up cancels its upstream transfer. Every other
/// path is answered 404. Main thread.
class TranscriptAudioRelay : public QObject {
    Q_OBJECT
public:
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
};

} // namespace quendel
