#pragma once

#include "api/json/jsoncursor.h"
#include "api/json/jsonobject.h"
#include "api/json/jsonobjectwriter.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel {

/// One speaker turn of a transcript: who spoke, what was said, and its start and end in milliseconds.
struct TranscriptUtterance {
    QString speaker;
    QString text;
    std::optional<qint64> start;
    std::optional<qint64> end;

    bool operator==(const TranscriptUtterance &) const = default;

    /// Never fails on a field: `speaker` and `text` take a string as sent or a number as integer text
    /// (else ""); `start` and `end` are lenient integers. Fails only when `object` is not an object.
    static TranscriptUtterance decode(const JsonObject &object);
    /// The same under the cursor; gives up where `object` is not an object.
    static TranscriptUtterance decode(JsonCursorValue &object);
    /// "speaker", "text", "start", "end", spelled exactly so; absent offsets are left out.
    JsonObjectWriter toJson() const;
};

size_t qHash(const TranscriptUtterance &utterance, size_t seed = 0);

/// A JSON array of utterance objects; nothing when `value` is not an array or any element is not an
/// object (one bad element spoils the whole list).
std::optional<QList<TranscriptUtterance>> readUtteranceList(const JsonValue &value);

/// The list as the compact JSON text of an array; equal lists give equal texts.
QString utterancesJSONText(const QList<TranscriptUtterance> &utterances);

/// Utterances the service sent as JSON text: a JSON array, or a JSON string holding such an array (one
/// level of quoting is undone). Keys are read exactly as written. Anything unreadable gives an empty list.
QList<TranscriptUtterance> decodeUtterancesFromJSONText(const QString &text);

/// `decodeUtterancesFromJSONText` of the text, or an empty list when there is none.
QList<TranscriptUtterance> decodeUtterancesFromOptionalJSONText(const std::optional<QString> &text);

} // namespace quendel
