#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <optional>

namespace quendel {

/// The head of an answer of the audio host: status and headers, and the length the transfer layer
/// expects for the body (−1 when unknown).
struct AudioResponseHead {
    int statusCode = 0;
    QList<QNetworkReply::RawHeaderPair> headers;
    qint64 expectedContentLength = -1;

    /// First value of a header, compared case-insensitively; none when absent.
    std::optional<QByteArray> header(const QByteArray &name) const;
};

/// What the player learns about the whole audio file from one answer.
struct AudioContentInformation {
    /// The canonical MIME type for the answer's type ("audio/ogg" for "audio/ogg; codecs=opus"), or
    /// the answer's type unchanged when no such type is known; none without a Content-Type.
    std::optional<QString> contentType;
    /// The file's total length; none when unknown or not above 0.
    std::optional<qint64> contentLength;
    bool isByteRangeAccessSupported = false;

    bool operator==(const AudioContentInformation &) const = default;
};

/// The internal address under which a stream is named in the log: `url` with the scheme
/// "quendel-audio"; `url` unchanged when it is not valid.
QUrl audioStreamURL(const QUrl &url);

/// The file's total length from an answer: the total after the last "/" of Content-Range when it
/// is a whole number, else the expected length when at least 1, else a whole-number Content-Length,
/// else 0. A negative total is returned as it stands.
qint64 contentLengthFromResponse(const AudioResponseHead &response);

/// The content information of a successful answer.
AudioContentInformation fillContentInformation(const AudioResponseHead &response);

/// "Transcript audio stream request started. method=… url=… range=… authHeaderPresent=…": the log line of
/// one request; never the token itself.
QString audioStreamRequestStartedLine(const QByteArray &method, const QUrl &sourceURL,
                                      const std::optional<QByteArray> &range, bool authHeaderPresent);

/// A whole decimal number (optional sign, ASCII digits, within 64 bits) after trimming; none otherwise.
std::optional<qint64> parseWholeNumber(const QByteArray &text);

/// The first byte, last byte and total ("*" gives none) of a Content-Range "bytes a-b/t".
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    std::optional<qint64> total;
};
std::optional<ContentRange> parseContentRange(const QByteArray &value);

} // namespace quendel
