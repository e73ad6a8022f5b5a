#pragma once

#include "api/models/transcriptexportdestination.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace quendel::localjson {

// Strict readers of the JSON the export keeps in the settings: a key reads only with a value of
// its own JSON type, so a number is never taken for text and an unknown destination never reads.

/// The object `json` holds; nothing for anything else (damaged data, an array, a scalar).
std::optional<QJsonObject> object(const QByteArray &json);
/// The text under `key`; nothing when it is absent, null or not text.
std::optional<QString> text(const QJsonObject &object, const QString &key);
/// Whether `key` is absent, null or text: what an optional text field may hold.
bool isOptionalText(const QJsonObject &object, const QString &key);
/// The destination whose raw value is the text under `key`; nothing otherwise.
std::optional<TranscriptExportDestination> destination(const QJsonObject &object, const QString &key);

} // namespace quendel::localjson
