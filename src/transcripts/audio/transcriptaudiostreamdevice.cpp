/*
 * Presents a remote audio file as a seekable `QIODevice` over one buffer window and one current
 * data request. `openStream` has to succeed first, because `size`, and through it `seek`, `atEnd`
 * and reading, rest on the length it learns. A read takes bytes from the buffer, or returns 0 and
 * makes sure a request is heading for the position; arriving bytes are appended and `readyRead`
 * tells the reader to try again. A replaced request may still emit signals, so its handlers
 * compare it with `m_request` before they touch the shared state.
 */
#include "transcripts/audio/transcriptaudiostreamdevice.h"

#include "transcripts/audio/audiostreamerror.h"

#include <QCoro/QCoroSignal>

namespace quendel {

namespace {

/// Bytes kept behind the read position, for the short backward seeks of demuxers.
constexpr qint64 keptBehind = 1 << 20;

// `error` must not be null; rethrowing it is how its type and text are reached.
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return errorText(failure);
    }
}

} // namespace

TranscriptAudioStreamDevice::TranscriptAudioStreamDevice(AuthenticatedTranscriptAudioResourceLoader &loader,
                                                         QObject *parent)
    : QIODevice(parent)
    , m_loader(loader)
{
}

TranscriptAudioStreamDevice::~TranscriptAudioStreamDevice()
{
    dropRequest();
}

QCoro::Task<void> TranscriptAudioStreamDevice::openStream()
{
    // The device can be destroyed while the coroutine waits, and the request, its child, goes with
    // it. Neither may be touched after the wait until `self` has been checked.
    QPointer<TranscriptAudioStreamDevice> self(this);
    auto *request = new AudioLoadingRequest(std::nullopt, true, this);
    m_loader.startDataTask(request);
    // A request that finished during `startDataTask` has already emitted its signal, and waiting
    // for it would never end.
    if (!request->isFinished())
        co_await qCoro(request, &AudioLoadingRequest::finished);
    if (!self)
        throw CancellationError();
    request->deleteLater();
    if (request->error())
        std::rethrow_exception(request->error());
    const auto &information = request->contentInformation();
    if (!information || !information->contentLength)
        throw AudioStreamError::invalidResponse();
    m_information = information;
    // `Unbuffered` keeps `QIODevice` from holding read bytes of its own, so `bytesAvailable` can
    // count `m_buffer` alone.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TranscriptAudioStreamDevice::size() const
{
    return m_information && m_information->contentLength ? *m_information->contentLength : 0;
}

bool TranscriptAudioStreamDevice::atEnd() const
{
    return pos() >= size();
}

// With a buffer of 500 bytes starting at 1000, position 1200 gives 300, while 900 and 1500 give 0.
qint64 TranscriptAudioStreamDevice::bufferedAt(qint64 position) const
{
    const qint64 end = m_bufferStart + m_buffer.size();
    return position >= m_bufferStart && position < end ? end - position : 0;
}

qint64 TranscriptAudioStreamDevice::bytesAvailable() const
{
    return bufferedAt(pos());
}

bool TranscriptAudioStreamDevice::seek(qint64 position)
{
    if (position < 0 || position > size())
        return false;
    // No request starts here; the next read decides, so a seek within the buffer costs no
    // transfer.
    return QIODevice::seek(position);
}

// Returns -1 at the end of the file and 0 when the bytes have yet to arrive.
qint64 TranscriptAudioStreamDevice::readData(char *data, qint64 maxSize)
{
    const qint64 position = pos();
    if (position >= size())
        return -1;
    const qint64 available = bufferedAt(position);
    // Only the position right behind the buffered bytes counts as arriving. One further ahead gets
    // a new request, which drops the running one.
    if (available == 0) {
        // The running request will reach the position soon when it streams towards it.
        const bool arriving = m_request && position >= m_bufferStart
            && position == m_bufferStart + m_buffer.size();
        if (!arriving)
            startRequest(position);
        return 0;
    }
    const qint64 count = std::min(maxSize, available);
    memcpy(data, m_buffer.constData() + (position - m_bufferStart), size_t(count));
    // Reading from a buffer start of 0 up to 1,500,000 leaves 1,500,000 - 1,048,576 = 451,424
    // bytes to remove, and the buffer then starts at 451,424.
    const qint64 behind = position + count - m_bufferStart - keptBehind;
    if (behind > 0) {
        m_buffer.remove(0, behind);
        m_bufferStart += behind;
    }
    return count;
}

qint64 TranscriptAudioStreamDevice::writeData(const char *, qint64)
{
    return -1;
}

void TranscriptAudioStreamDevice::startRequest(qint64 position)
{
    dropRequest();
    m_buffer.clear();
    m_bufferStart = position;
    m_lastError = nullptr;
    auto *request = new AudioLoadingRequest(AudioLoadingRequest::DataRequest{position, position, 0}, false, this);
    m_request = request;
    connect(request, &AudioLoadingRequest::dataReceived, this, [this, request](const QByteArray &bytes) {
        if (m_request != request)
            return;
        m_buffer.append(bytes);
        Q_EMIT readyRead();
    });
    // The deletion comes before the comparison, because a dropped request also ends here and has
    // to be freed.
    connect(request, &AudioLoadingRequest::finished, this, [this, request] {
        request->deleteLater();
        if (m_request != request)
            return;
        m_request = nullptr;
        m_lastError = request->error();
        // A cancellation is kept in `m_lastError` but does not become the device's error text.
        if (m_lastError && !isCancellation(m_lastError))
            setErrorString(failureText(m_lastError));
    });
    m_loader.startDataTask(request);
}

void TranscriptAudioStreamDevice::dropRequest()
{
    if (!m_request)
        return;
    AudioLoadingRequest *request = m_request;
    // Cleared before the cancellation, so handlers running during that call already see the
    // request as replaced.
    m_request = nullptr;
    // Deleted by its finish handler once the loader finished it with the cancellation error.
    m_loader.scheduleTaskCancellation(request);
}

void TranscriptAudioStreamDevice::close()
{
    // `m_information` is kept, so `size` still answers after closing.
    dropRequest();
    m_buffer.clear();
    QIODevice::close();
}

} // namespace quendel
