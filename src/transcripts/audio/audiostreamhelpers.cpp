/*
 * Reads the facts the player needs from the head of an HTTP answer: type, full length and whether
 * ranges work. fillContentInformation() gathers them, taking the length from
 * contentLengthFromResponse(), which shares the strict number parser with parseContentRange(). The
 * other helpers swap the scheme of a stream address and build a log line. Nothing here keeps
 * state, and unreadable input gives none, zero or the unchanged input instead of an exception.
 */
#include "transcripts/audio/audiostreamhelpers.h"

#include <QMimeDatabase>

namespace quendel {

std::optional<QByteArray> AudioResponseHead::header(const QByteArray &name) const
{
    for (const auto &[headerName, value] : headers) {
        // HTTP header names are case-insensitive. When a name occurs twice, the first one counts.
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QUrl audioStreamURL(const QUrl &url)
{
    if (!url.isValid())
        return url;
    QUrl stream(url);
    stream.setScheme(QStringLiteral("quendel-audio"));
    // Only the scheme is replaced; if the result is not valid, the caller gets the original back.
    return stream.isValid() ? stream : url;
}

// Accepts one optional sign followed by digits, with blanks around them: " +42 " gives 42, while
// "-", "1.5" and "+-5" give none.
std::optional<qint64> parseWholeNumber(const QByteArray &text)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    qsizetype start = (trimmed.front() == '+' || trimmed.front() == '-') ? 1 : 0;
    if (start == trimmed.size())
        return std::nullopt;
    for (qsizetype i = start; i < trimmed.size(); ++i) {
        if (trimmed.at(i) < '0' || trimmed.at(i) > '9')
            return std::nullopt;
    }
    bool ok = false;
    // toLongLong rejects a leading "+", which the rule accepts.
    const qint64 value = (trimmed.front() == '+' ? trimmed.mid(1) : trimmed).toLongLong(&ok);
    // A number too large for 64 bits fails the conversion and also gives none.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<ContentRange> parseContentRange(const QByteArray &value)
{
    QByteArray text = value.trimmed();
    if (!text.toLower().startsWith("bytes "))
        return std::nullopt;
    text = text.mid(6).trimmed();
    const qsizetype slash = text.indexOf('/');
    const qsizetype dash = text.indexOf('-');
    // The dash must come before the slash, or the length passed to mid() below would not describe
    // the text between them.
    if (slash < 0 || dash < 0 || dash > slash)
        return std::nullopt;
    const auto first = parseWholeNumber(text.left(dash));
    const auto last = parseWholeNumber(text.mid(dash + 1, slash - dash - 1));
    if (!first || !last || *first < 0 || *last < *first)
        return std::nullopt;
    const QByteArray totalText = text.mid(slash + 1).trimmed();
    ContentRange range{*first, *last, std::nullopt};
    if (totalText != "*") {
        range.total = parseWholeNumber(totalText);
        if (!range.total)
            return std::nullopt;
    }
    return range;
}

qint64 contentLengthFromResponse(const AudioResponseHead &response)
{
    // The total of Content-Range comes first because the length of a partial answer covers only
    // the part: for "bytes 0-499/1234" the file has 1234 bytes, not 500. A total of "*" does not
    // parse and falls through to the next source.
    if (const auto contentRange = response.header("Content-Range")) {
        const QList<QByteArray> pieces = contentRange->split('/');
        QList<QByteArray> kept;
        for (const QByteArray &piece : pieces) {
            if (!piece.isEmpty())
                kept.append(piece);
        }
        if (!kept.isEmpty()) {
            if (const auto total = parseWholeNumber(kept.last()))
                return *total;
        }
    }
    // Zero and negative values count as unknown here.
    if (response.expectedContentLength >= 1)
        return response.expectedContentLength;
    if (const auto length = response.header("Content-Length")) {
        if (const auto value = parseWholeNumber(*length))
            return *value;
    }
    return 0;
}

AudioContentInformation fillContentInformation(const AudioResponseHead &response)
{
    AudioContentInformation information;
    if (const auto contentType = response.header("Content-Type")) {
        for (const QByteArray &piece : contentType->split(';')) {
            // The first non-empty piece is the type, and parameters after it are dropped:
            // "audio/mpeg; charset=x" gives "audio/mpeg". The MIME database replaces an alias with
            // its main name, and an unknown type is kept as sent.
            if (piece.isEmpty())
                continue;
            const QString mime = QString::fromLatin1(piece);
            const QMimeType type = QMimeDatabase().mimeTypeForName(mime);
            information.contentType = type.isValid() ? type.name() : mime;
            break;
        }
    }
    const qint64 length = contentLengthFromResponse(response);
    // A length of 0 means unknown, so the field is left at its default.
    if (length > 0)
        information.contentLength = length;
    const QByteArray acceptRanges = response.header("Accept-Ranges").value_or(QByteArray()).trimmed().toLower();
    // Status 206 is itself a partial answer, so it proves range support even without the header.
    information.isByteRangeAccessSupported = acceptRanges == "bytes" || response.statusCode == 206;
    return information;
}

QString audioStreamRequestStartedLine(const QByteArray &method, const QUrl &sourceURL,
                                      const std::optional<QByteArray> &range, bool authHeaderPresent)
{
    // An empty method is logged as GET. Of the auth header, only its presence is passed in and
    // written.
    return QLatin1String("Transcript audio stream request started. method=")
        + QString::fromLatin1(method.isEmpty() ? QByteArrayLiteral("GET") : method) + QLatin1String(" url=")
        + sourceURL.toString(QUrl::FullyEncoded) + QLatin1String(" range=")
        + (range ? QString::fromLatin1(*range) : QStringLiteral("none")) + QLatin1String(" authHeaderPresent=")
        + (authHeaderPresent ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace quendel
