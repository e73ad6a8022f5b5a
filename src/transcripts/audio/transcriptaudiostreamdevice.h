#pragma once

#include "transcripts/audio/authenticatedtranscriptaudioresourceloader.h"

#include <QIODevice>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <memory>

namespace quendel {

/// The remote audio file as a random-access device: opening asks for the content information
/// (HEAD); a read that finds no buffered bytes at the position starts one data request from there
/// to the end ("bytes=<position>-"), whose bytes raise `readyRead` as they arrive; `seek` moves the
/// position; closing aborts every upstream transfer. Main thread.
class TranscriptAudioStreamDevice : public QIODevice {
    Q_OBJECT
public:
    /// `loader` must outlive the device.
    explicit TranscriptAudioStreamDevice(AuthenticatedTranscriptAudioResourceLoader &loader, QObject *parent = nullptr);
    ~TranscriptAudioStreamDevice() override;

    /// Asks for the content information and opens the device read-only. Throws the request's
    /// failure, or `AudioStreamError::invalidResponse()` when the host names no length.
    QCoro::Task<void> openStream();

    const std::optional<AudioContentInformation> &contentInformation() const { return m_information; }
    /// The running data request, if any.
    const AudioLoadingRequest *pendingRequest() const { return m_request; }
    /// The failure of the last data request; null when it succeeded or runs.
    std::exception_ptr lastError() const { return m_lastError; }

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 position) override;
    bool atEnd() const override;
    qint64 bytesAvailable() const override;
    void close() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    /// Buffered bytes at `position`.
    qint64 bufferedAt(qint64 position) const;
    void startRequest(qint64 position);
    void dropRequest();

    AuthenticatedTranscriptAudioResourceLoader &m_loader;
    std::optional<AudioContentInformation> m_information;
    /// Bytes from `m_bufferStart` on, as the running or last request delivered them.
    QByteArray m_buffer;
    qint64 m_bufferStart = 0;
    QPointer<AudioLoadingRequest> m_request;
    std::exception_ptr m_lastError;
};

} // namespace quendel
