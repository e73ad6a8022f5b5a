#include "export/exportselection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace quendel {

QString ExportSelection::id() const
{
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
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto text = [&](const char *key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1StringView(key));
        return value.isString() ? std::optional(value.toString()) : std::nullopt;
    };
    const auto transcriptUUID = text("transcriptUUID");
    const auto title = text("title");
    const auto contentType = text("contentType");
    const auto language = text("language");
    const auto destinationText = text("destination");
    if (!transcriptUUID || !title || !contentType || !language || !destinationText)
        return std::nullopt;
    const auto destination = transcriptExportDestinationFromRawValue(*destinationText);
    if (!destination)
        return std::nullopt;
    return ExportSelection{*transcriptUUID, *title, *contentType, *language, *destination};
}

QString exportResumeKey(const QString &accountKey, const QString &workspaceKey)
{
    return QStringLiteral("quendel.export.resume.") + accountKey + u'.' + workspaceKey;
}

std::optional<ExportSelection> loadResumableExportSelection(const QString &accountKey, const QString &workspaceKey,
                                                            QSettings &settings)
{
    const QVariant stored = settings.value(exportResumeKey(accountKey, workspaceKey));
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return ExportSelection::fromLocalJson(stored.toByteArray());
}

} // namespace quendel
