/*
 * Holds the state of one loading request and passes the loader's progress on as signals. Once
 * finish() has run, later calls change nothing and emit nothing.
 */
#include "transcripts/audio/audioloadingrequest.h"

#include <algorithm>

namespace quendel {

AudioLoadingRequest::AudioLoadingRequest(std::optional<DataRequest> data, bool wantsContentInformation, QObject *parent)
    : QObject(parent)
    , m_data(data)
    , m_wantsContentInformation(wantsContentInformation)
{
}

qint64 AudioLoadingRequest::startOffset() const
{
    // Offsets 1000 and 1500 give 1500; the 0 in the list guards against negative ones.
    return m_data ? std::max<qint64>({m_data->requestedOffset, m_data->currentOffset, 0}) : 0;
}

void AudioLoadingRequest::respond(const AudioContentInformation &information)
{
    if (m_finished)
        return;
    if (m_wantsContentInformation)
        m_contentInformation = information;
    // Emitted even when the content information was not wanted and so not stored.
    Q_EMIT responded();
}

void AudioLoadingRequest::receive(const QByteArray &bytes)
{
    if (m_finished || bytes.isEmpty())
        return;
    m_receivedBytes += bytes.size();
    Q_EMIT dataReceived(bytes);
}

void AudioLoadingRequest::finish(std::exception_ptr error)
{
    if (m_finished)
        return;
    // State is set before the signal, so slots see the final result, and a repeated finish()
    // cannot replace the first error.
    m_finished = true;
    m_error = error;
    Q_EMIT finished();
}

} // namespace quendel
