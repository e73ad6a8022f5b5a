#include "standin/replystream.h"

#include "standin/waiting.h"

#include <QList>
#include <QMutexLocker>

namespace quendel::standin {

void ReplyStream::write(const QByteArray &bytes)
{
    // An empty chunk would read as the end of the body.
    if (!bytes.isEmpty())
        push(Step::Chunk, bytes);
}

void ReplyStream::writeEvent(const QByteArray &data, const QByteArray &event, const QByteArray &id)
{
    QByteArray text;
    if (!event.isEmpty())
        text += "event: " + event + '\n';
    if (!id.isEmpty())
        text += "id: " + id + '\n';
    for (const QByteArray &line : data.split('\n'))
        text += "data: " + line + '\n';
    text += '\n';
    push(Step::Chunk, text);
}

void ReplyStream::end()
{
    push(Step::End, {});
}

void ReplyStream::abort()
{
    push(Step::Abort, {});
}

bool ReplyStream::isAttached() const
{
    QMutexLocker lock(&m_mutex);
    return bool(m_sink);
}

bool ReplyStream::isClosed() const
{
    QMutexLocker lock(&m_mutex);
    return m_closed;
}

bool ReplyStream::waitUntilAttached(std::chrono::milliseconds timeout) const
{
    return spinUntil([this] { return isAttached(); }, timeout);
}

bool ReplyStream::waitUntilClosed(std::chrono::milliseconds timeout) const
{
    return spinUntil([this] { return isClosed(); }, timeout);
}

void ReplyStream::attach(std::function<void(Step, const QByteArray &)> sink)
{
    QMutexLocker lock(&m_mutex);
    m_sink = std::move(sink);
    // The sink only posts to the server thread, so calling it under the lock keeps the order.
    for (const auto &[step, bytes] : m_pending)
        m_sink(step, bytes);
    m_pending.clear();
}

void ReplyStream::markClosed()
{
    QMutexLocker lock(&m_mutex);
    m_closed = true;
}

void ReplyStream::push(Step step, const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    if (m_sink)
        m_sink(step, bytes);
    else
        m_pending.emplace_back(step, bytes);
}

} // namespace quendel::standin
