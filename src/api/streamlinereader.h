#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace quendel {

/// Splits a streamed body into lines as its bytes arrive, holding no line longer than
/// `maxLineBytes`: a longer one marks the stream overlong and nothing more is kept, so a sender whose
/// line never ends cannot fill memory. Each byte is looked at once, however the bytes are cut.
class StreamLineReader {
public:
    explicit StreamLineReader(qsizetype maxLineBytes);

    /// Adds bytes that arrived; ignored once the stream is overlong.
    void append(QByteArrayView bytes);
    /// The next complete line without its "\n" or "\r\n", or none until one is complete.
    std::optional<QByteArray> nextLine();
    /// Every complete line at once, as they came (terminators included), for a reader that splits
    /// them later; empty until one is complete. Lines are checked against the limit all the same.
    QByteArray takeLines();
    /// The last line of a stream that has ended without a final "\n" (empty when there is none).
    QByteArray takeRest();
    /// A line passed the limit: the stream cannot be read on.
    bool overlong() const { return m_overlong; }

private:
    /// Notes that the unfinished line starting at `lineStart` runs to the buffer's end; false
    /// (and the stream overlong) when it is already past the limit.
    bool noteUnfinished(qsizetype lineStart);
    void markOverlong();

    qsizetype m_maxLineBytes;
    QByteArray m_buffer;
    /// Where the unread lines start.
    qsizetype m_start = 0;
    /// How far from `m_start` the buffer is known to hold no "\n".
    qsizetype m_scanned = 0;
    bool m_overlong = false;
};

} // namespace quendel
