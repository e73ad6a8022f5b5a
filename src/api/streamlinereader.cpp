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
        noteUnfinished(m_start);
        return std::nullopt;
    }
    QByteArray line = withoutCarriageReturn(m_buffer.mid(m_start, end - m_start));
    m_start = end + 1;
    m_scanned = 0;
    if (line.size() > m_maxLineBytes) {
        markOverlong();
        return std::nullopt;
    }
    return line;
}

QByteArray StreamLineReader::takeLines()
{
    if (m_overlong)
        return {};
    qsizetype lineStart = m_start;
    qsizetype from = m_start + m_scanned;
    while (true) {
        const qsizetype end = m_buffer.indexOf('\n', from);
        if (end < 0)
            break;
        const qsizetype length = end - lineStart - (end > lineStart && m_buffer.at(end - 1) == '\r' ? 1 : 0);
        if (length > m_maxLineBytes) {
            markOverlong();
            return {};
        }
        lineStart = from = end + 1;
    }
    if (!noteUnfinished(lineStart))
        return {};
    QByteArray lines = m_buffer.mid(m_start, lineStart - m_start);
    m_start = lineStart;
    return lines;
}

bool StreamLineReader::noteUnfinished(qsizetype lineStart)
{
    m_scanned = m_buffer.size() - lineStart;
    // The "\r" of a "\r\n" still to come does not count against the limit.
    const qsizetype counted = m_buffer.endsWith('\r') ? m_scanned - 1 : m_scanned;
    if (counted <= m_maxLineBytes)
        return true;
    markOverlong();
    return false;
}

void StreamLineReader::markOverlong()
{
    m_overlong = true;
    m_buffer = QByteArray();
    m_start = 0;
    m_scanned = 0;
}

QByteArray StreamLineReader::takeRest()
{
    if (m_overlong)
        return {};
    // Without its "\n", a last "\r" is no part of a terminator: the line is kept as it came.
    QByteArray rest = m_buffer.mid(m_start);
    m_buffer = QByteArray();
    m_start = 0;
    m_scanned = 0;
    return rest;
}

} // namespace quendel
