#include "api/streamlinereader.h"

namespace quendel {

namespace {

QByteArray withoutCarriageReturn(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

StreamLineReader::StreamLineReader(qsizetype maxLineBytes)
    : m_maxLineBytes(maxLineBytes)
{
}

void StreamLineReader::append(QByteArrayView bytes)
{
    if (m_overlong)
        return;
    // Lines already handed on are dropped before the buffer grows again.
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    m_buffer.append(bytes);
}

std::optional<QByteArray> StreamLineReader::nextLine()
{
    if (m_overlong)
        return std::nullopt;
    const qsizetype end = m_buffer.indexOf('\n', m_start + m_scanned);
    if (end < 0) {
        m_scanned = m_buffer.size() - m_start;
        // The "\r" of a "\r\n" still to come does not count against the limit.
        const qsizetype counted = m_buffer.endsWith('\r') ? m_scanned - 1 : m_scanned;
        if (counted > m_maxLineBytes) {
            m_overlong = true;
            m_buffer = QByteArray();
            m_start = 0;
            m_scanned = 0;
        }
        return std::nullopt;
    }
    QByteArray line = withoutCarriageReturn(m_buffer.mid(m_start, end - m_start));
    m_start = end + 1;
    m_scanned = 0;
    if (line.size() > m_maxLineBytes) {
        m_overlong = true;
        m_buffer = QByteArray();
        m_start = 0;
        return std::nullopt;
    }
    return line;
}

QByteArray StreamLineReader::takeRest()
{
    if (m_overlong)
        return {};
    QByteArray rest = withoutCarriageReturn(m_buffer.mid(m_start));
    m_buffer = QByteArray();
    m_start = 0;
    m_scanned = 0;
    return rest;
}

} // namespace quendel
