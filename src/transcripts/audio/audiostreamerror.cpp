/*
 * Describes a failed audio request from its code alone: −1 selects the fixed text for an invalid
 * response, and any other code is treated as an HTTP status with a short reason. The key, the
 * default text and the localized text all branch on that same test, so a change to it must be made
 * in all three.
 */
#include "transcripts/audio/audiostreamerror.h"

#include "core/localizedtext.h"

#include <QNetworkReply>

namespace quendel {

namespace {

const char *httpFailedFormat = "Transcript audio stream failed with HTTP %d (%2).";
const char *invalidResponseText = "Invalid transcript audio response.";

// Listed statuses get their own phrase, and the ranges below catch the rest: 404 gives "not
// found", 302 "redirected" and 418 "client error". Whatever is left, such as 505 or a number
// outside the error ranges, ends as "server error".
QString reasonPhrase(int status)
{
    switch (status) {
    case 400: return QStringLiteral("bad request");
    case 401: return QStringLiteral("unauthorized");
    case 403: return QStringLiteral("forbidden");
    case 404: return QStringLiteral("not found");
    case 408: return QStringLiteral("request timed out");
    case 416: return QStringLiteral("requested range not satisfiable");
    case 429: return QStringLiteral("too many requests");
    case 500: return QStringLiteral("internal server error");
    case 502: return QStringLiteral("bad gateway");
    case 503: return QStringLiteral("service unavailable");
    case 504: return QStringLiteral("gateway timed out");
    default: break;
    }
    if (status >= 300 && status < 400)
        return QStringLiteral("redirected");
    if (status >= 400 && status < 500)
        return QStringLiteral("client error");
    return QStringLiteral("server error");
}

} // namespace

AudioStreamError::AudioStreamError(int code)
    : m_code(code)
{
}

QString AudioStreamError::localizationKey() const
{
    return m_code == -1 ? QStringLiteral("transcript.audio.invalid_response") : QStringLiteral("transcript.audio.http_failed");
}

// Builds the English text without a lookup, while text() passes the same constants to
// localizedText() as defaults.
QString AudioStreamError::defaultText() const
{
    if (m_code == -1)
        return QString::fromLatin1(invalidResponseText);
    return fillPlaceholders(QString::fromLatin1(httpFailedFormat), {QString::number(m_code), reasonPhrase(m_code)});
}

QString AudioStreamError::text() const
{
    if (m_code == -1)
        return localizedText(localizationKey(), QString::fromLatin1(invalidResponseText));
    return localizedText(localizationKey(), QString::fromLatin1(httpFailedFormat),
                         {QString::number(m_code), reasonPhrase(m_code)});
}

} // namespace quendel
