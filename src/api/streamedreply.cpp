#include "api/streamedreply.h"

#include "api/replystatus.h"
#include "api/streamlinereader.h"
#include "core/replysizelimit.h"

#include <QCoreApplication>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <atomic>

namespace quendel {

/// What the stream's thread hands to the main thread. `owner` is read and written on the main
/// thread only; everything else under `mutex`, `end` also without it.
struct StreamedReplyShared {
    QMutex mutex;
    std::optional<int> status;
    /// Complete lines not yet taken, each ended by "\n" or "\r\n".
    QByteArray lines;
    QByteArray errorBody;
    std::optional<int> finalStatus;
    std::exception_ptr failure;
    /// A notice is on its way to the main thread; the next one waits until it has been taken.
    bool announced = false;
    std::atomic<StreamedReply::End> end{StreamedReply::End::Running};
    QPointer<StreamedReply> owner;

    /// Runs on the main thread.
    void deliverNews()
    {
        if (owner)
            owner->takeNews();
    }

    /// Called by the stream's thread after each change.
    static void announce(const std::shared_ptr<StreamedReplyShared> &shared)
    {
        {
            const QMutexLocker locker(&shared->mutex);
            if (std::exchange(shared->announced, true))
                return;
        }
        // Posted to the application object, which outlives every stream: the owner may be going
        // away on the main thread meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak = std::weak_ptr(shared)] {
                if (const auto alive = weak.lock())
                    alive->deliverNews();
            },
            Qt::QueuedConnection);
    }
};

/// The stream's side on its own thread: sends the request through a network manager made there,
/// reads the reply through a size limit and hands on whole lines. Lives on the stream's thread
/// from `start` until `stop` ends the thread.
class StreamTransfer : public QObject {
public:
    StreamTransfer(std::shared_ptr<StreamedReplyShared> shared, QNetworkRequest request, QByteArray method,
                   QByteArray body, StreamedReply::Limits limits)
        : m_shared(std::move(shared))
        , m_request(std::move(request))
        , m_method(std::move(method))
        , m_body(std::move(body))
        , m_limits(limits)
        , m_lineReader(limits.maxLineBytes)
    {
    }

    void start()
    {
        m_network = new QNetworkAccessManager(this);
        read();
    }

    /// Aborts a transfer still running; the thread ends once the reading has.
    void stop()
    {
        m_stopping = true;
        if (!m_reading) {
            quit();
            return;
        }
        // The abort ends the reading at once or within a few turns; it quits then.
        if (m_reply && !m_reply->isFinished())
            m_reply->abort();
    }

private:
    QCoro::Task<void> read()
    {
        m_reading = true;
        ReplySizeLimit::prepare(m_request);
        ScopedReply owner{m_body.isEmpty() ? m_network->sendCustomRequest(m_request, m_method)
                                           : m_network->sendCustomRequest(m_request, m_method, m_body)};
        m_reply = owner.reply;
        ReplySizeLimit limit(owner.reply, m_limits.maxBodyBytes);
        connect(owner.reply, &QNetworkReply::metaDataChanged, this, [this] { noteHead(); });
        limit.streamBody([this](QByteArrayView piece) { return take(piece); });
        // Only this transfer deletes its reply, so its end is reported on this thread.
        co_await limit.whole();

        StreamedReply::End end = StreamedReply::End::Complete;
        std::optional<int> finalStatus;
        std::exception_ptr failure;
        QByteArray rest;
        if (limit.exceeded()) {
            end = StreamedReply::End::TooLarge;
        } else if (m_lineReader.overlong()) {
            end = StreamedReply::End::OverlongLine;
        } else if (limit.unreadable()) {
            end = StreamedReply::End::Unreadable;
        } else if (m_errorBodyFull) {
            finalStatus = m_status;
        } else {
            try {
                finalStatus = finishedReplyStatus(*owner.reply);
                if (m_success)
                    rest = m_lineReader.takeRest();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        {
            const QMutexLocker locker(&m_shared->mutex);
            if (!rest.isEmpty())
                m_shared->lines += rest + '\n';
            m_shared->errorBody = m_errorBody;
            m_shared->finalStatus = finalStatus;
            m_shared->failure = failure;
            m_shared->end.store(end, std::memory_order_release);
        }
        StreamedReplyShared::announce(m_shared);
        m_reading = false;
        if (m_stopping)
            quit();
    }

    void noteHead()
    {
        if (m_status || !m_reply)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        m_status = status.toInt();
        m_success = *m_status >= m_limits.firstSuccessStatus && *m_status <= m_limits.lastSuccessStatus;
        {
            const QMutexLocker locker(&m_shared->mutex);
            m_shared->status = m_status;
        }
        StreamedReplyShared::announce(m_shared);
    }

    /// Takes one readable piece of the body; false stops the transfer.
    bool take(QByteArrayView piece)
    {
        noteHead();
        if (!m_success) {
            m_errorBody += piece.first(std::min(piece.size(), qsizetype(m_limits.maxErrorBodyBytes - m_errorBody.size())));
            m_errorBodyFull = m_errorBody.size() >= m_limits.maxErrorBodyBytes;
            return !m_errorBodyFull;
        }
        m_lineReader.append(piece);
        // Whole lines in one piece: splitting them here would cost an allocation each, and this
        // thread must keep up with the network.
        const QByteArray lines = m_lineReader.takeLines();
        if (m_lineReader.overlong())
            return false;
        if (!lines.isEmpty()) {
            {
                const QMutexLocker locker(&m_shared->mutex);
                m_shared->lines += lines;
            }
            StreamedReplyShared::announce(m_shared);
        }
        return true;
    }

    void quit()
    {
        // Deleted, with its network manager, as the thread finishes.
        deleteLater();
        thread()->quit();
    }

    std::shared_ptr<StreamedReplyShared> m_shared;
    QNetworkRequest m_request;
    QByteArray m_method;
    QByteArray m_body;
    StreamedReply::Limits m_limits;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    StreamLineReader m_lineReader;
    std::optional<int> m_status;
    bool m_success = false;
    QByteArray m_errorBody;
    bool m_errorBodyFull = false;
    bool m_reading = false;
    bool m_stopping = false;
};

StreamedReply::StreamedReply(QNetworkRequest request, const QByteArray &method, const QByteArray &body, Limits limits,
                             QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<StreamedReplyShared>())
{
    m_shared->owner = this;
    m_thread.setObjectName(QStringLiteral("streamed reply"));
    m_transfer = new StreamTransfer(m_shared, std::move(request), method, body, limits);
    m_transfer->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(m_transfer, [transfer = m_transfer] { transfer->start(); }, Qt::QueuedConnection);
}

StreamedReply::~StreamedReply()
{
    abort();
    m_thread.wait();
}

std::optional<int> StreamedReply::status() const
{
    const QMutexLocker locker(&m_shared->mutex);
    return m_shared->status;
}

std::optional<QByteArray> StreamedReply::nextLine()
{
    if (m_aborted)
        return std::nullopt;
    const End end = m_shared->end.load(std::memory_order_acquire);
    if (end != End::Running && end != End::Complete) {
        // Stopped at a limit: what waits is not read on.
        m_lines.clear();
        m_read = 0;
        return std::nullopt;
    }
    if (m_read >= m_lines.size()) {
        const QMutexLocker locker(&m_shared->mutex);
        m_lines = std::exchange(m_shared->lines, QByteArray());
        m_read = 0;
    }
    if (m_lines.isEmpty() || !withinTurn())
        return std::nullopt;
    const qsizetype lineEnd = m_lines.indexOf('\n', m_read);
    const bool carriageReturn = lineEnd > m_read && m_lines.at(lineEnd - 1) == '\r';
    QByteArray line = m_lines.mid(m_read, lineEnd - m_read - (carriageReturn ? 1 : 0));
    m_read = lineEnd + 1;
    if (m_read >= m_lines.size()) {
        m_lines = QByteArray();
        m_read = 0;
    }
    return line;
}

bool StreamedReply::withinTurn()
{
    if (!m_turnOpen) {
        m_turnOpen = true;
        m_turn.start();
        QTimer::singleShot(0, this, [this] { m_turnOpen = false; });
        return true;
    }
    if (m_turn.elapsed() < turnMs)
        return true;
    if (!std::exchange(m_nextTurnArmed, true)) {
        QTimer::singleShot(0, this, [this] {
            m_nextTurnArmed = false;
            m_turnOpen = false;
            Q_EMIT changed();
        });
    }
    return false;
}

StreamedReply::End StreamedReply::end() const
{
    const End end = m_shared->end.load(std::memory_order_acquire);
    if (end != End::Complete)
        return end;
    if (m_read < m_lines.size())
        return End::Running;
    const QMutexLocker locker(&m_shared->mutex);
    return m_shared->lines.isEmpty() ? End::Complete : End::Running;
}

std::optional<int> StreamedReply::finalStatus() const
{
    const QMutexLocker locker(&m_shared->mutex);
    return m_shared->finalStatus;
}

std::exception_ptr StreamedReply::failure() const
{
    const QMutexLocker locker(&m_shared->mutex);
    return m_shared->failure;
}

QByteArray StreamedReply::errorBody() const
{
    const QMutexLocker locker(&m_shared->mutex);
    return m_shared->errorBody;
}

void StreamedReply::abort()
{
    if (std::exchange(m_aborted, true))
        return;
    m_shared->owner = nullptr;
    m_lines = QByteArray();
    QMetaObject::invokeMethod(m_transfer, [transfer = m_transfer] { transfer->stop(); }, Qt::QueuedConnection);
    QTimer::singleShot(0, this, [this] { Q_EMIT changed(); });
}

void StreamedReply::Change::await_suspend(std::coroutine_handle<> waiter)
{
    struct Link {
        QMetaObject::Connection connection;
        bool resumed = false;
    };
    auto link = std::make_shared<Link>();
    // Queued: an emission already on its way may still arrive after the first has resumed.
    link->connection = QObject::connect(
        m_reply, &StreamedReply::changed, m_reply,
        [waiter, link] {
            if (std::exchange(link->resumed, true))
                return;
            QObject::disconnect(link->connection);
            waiter.resume();
        },
        Qt::QueuedConnection);
}

void StreamedReply::takeNews()
{
    {
        const QMutexLocker locker(&m_shared->mutex);
        m_shared->announced = false;
    }
    if (!m_aborted)
        Q_EMIT changed();
}

} // namespace quendel
