/*
 * Converts an export selection to compact JSON and back, and reads the one kept for an account and
 * workspace out of the settings. Reading is all or nothing: the stored value must be a byte array,
 * hold a JSON object and have all five fields, or no selection results.
 */
#include "export/exportselection.h"

#include "export/exportstoragekeys.h"
#include "export/localjson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace quendel {

QString ExportSelection::id() const
{
    // The title is not part of the id, so a renamed transcript keeps its id although operator==
    // then reports a difference.
    return transcriptUUID + contentType + language + transcriptExportDestinationRawValue(destination);
}

QByteArray ExportSelection::toLocalJson() const
{
    const QJsonObject object{{QStringLiteral("transcriptUUID"), transcriptUUID},
                             {QStringLiteral("title"), title},
                             {QStringLiteral("contentType"), contentType},
                             {QStringLiteral("language"), language},
                             {QStringLiteral("destination"), transcriptExportDestinationRawValue(destination)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ExportSelection> ExportSelection::fromLocalJson(const QByteArray &json)
{
    const std::optional<QJsonObject> object = localjson::object(json);
    if (!object)
        return std::nullopt;
    const auto transcriptUUID = localjson::text(*object, QStringLiteral("transcriptUUID"));
    const auto title = localjson::text(*object, QStringLiteral("title"));
    const auto contentType = localjson::text(*object, QStringLiteral("contentType"));
    const auto language = localjson::text(*object, QStringLiteral("language"));
    const auto destination = localjson::destination(*object, QStringLiteral("destination"));
    // Only a missing key or a wrong type fails here. An empty string counts as present, except as
    // a destination that has to be a known one.
    if (!transcriptUUID || !title || !contentType || !language || !destination)
        return std::nullopt;
    return ExportSelection{*transcriptUUID, *title, *contentType, *language, *destination};
}

std::optional<ExportSelection> loadResumableExportSelection(const QString &accountKey, const QString &workspaceKey,
                                                            QSettings &settings)
{
    const QVariant stored = settings.value(exportResumeKey(accountKey, workspaceKey));
    // A missing entry gives an invalid QVariant, which fails this test too. Text is turned away
    // rather than converted.
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return ExportSelection::fromLocalJson(stored.toByteArray());
}

} // namespace quendel
