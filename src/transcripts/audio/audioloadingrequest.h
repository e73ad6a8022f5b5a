#pragma once

#include "transcripts/audio/audiostreamhelpers.h"

#include <QByteArray>
#include <QObject>
#include <exception>
#include <optional>

namespace quendel {

/// One request of the player for part of the audio file (a data request) or only for the facts
/// about the file (content information). The loader answers it: content information when the
/// answer's head arrives, the bytes as they arrive, then `finished`. Main thread.
class AudioLoadingRequest : public QObject {
    Q_OBJECT
public:
    /// Bytes from the larger of the two offsets: `requestedLength` of them when above 0, else to the end.
    struct DataRequest {
        qint64 requestedOffset = 0;
        qint64 currentOffset = 0;
        qint64 requestedLength = 0;
    };

    /// `data` none asks only for content information (a HEAD request).
    AudioLoadingRequest(std::optional<DataRequest> data, bool wantsContentInformation, QObject *parent = nullptr);

    const std::optional<DataRequest> &dataRequest() const { return m_data; }
    bool wantsContentInformation() const { return m_wantsContentInformation; }
    /// The first byte asked for (0 for content information only).
    qint64 startOffset() const;

    /// Set once a successful answer's head arrived, when asked for.
    const std::optional<AudioContentInformation> &contentInformation() const { return m_contentInformation; }
    /// Bytes handed over so far.
    qint64 receivedBytes() const { return m_receivedBytes; }
    bool isFinished() const { return m_finished; }
    /// The failure it finished with (an `AudioStreamError`, a `TransportError` or the cancellation
    /// error); null after success or while running.
    std::exception_ptr error() const { return m_error; }

    // Loader side.
    void respond(const AudioContentInformation &information);
    void receive(const QByteArray &bytes);
    void finish(std::exception_ptr error);

Q_SIGNALS:
    void responded();
    void dataReceived(const QByteArray &bytes);
    void finished();

private:
    std::optional<DataRequest> m_data;
    bool m_wantsContentInformation;
    std::optional<AudioContentInformation> m_contentInformation;
    qint64 m_receivedBytes = 0;
    bool m_finished = false;
    std::exception_ptr m_error;
};

} // namespace quendel
