#pragma once

#include "api/json/json.h"
#include "api/models/transcriptcollection.h"

#include <QByteArray>
#include <QString>

namespace quendel::test {

/// Decodes `json` the way the API client decodes a reply (snake_case keys converted).
template <typename T>
T decodeReply(const char *json)
{
    return decodeJson<T>(QByteArray(json));
}

/// The debug description of the decoding error `decodeReply<T>(json)` throws, or "<decoded>".
template <typename T>
QString decodingFailure(const char *json)
{
    try {
        decodeReply<T>(json);
    } catch (const JsonDecodingError &error) {
        return error.debugDescription();
    } catch (const DecodingError &error) {
        return error.detail();
    }
    return QStringLiteral("<decoded>");
}

/// A collection holding only its uuid (every other field at its default).
inline TranscriptCollection collectionWithUuid(const char *uuid)
{
    TranscriptCollection collection;
    collection.uuid = QString::fromUtf8(uuid);
    return collection;
}

} // namespace quendel::test
