/*
 * Stores an export under way as JSON, restores it, and makes request ids. The submission is a
 * nested object written and read by a pair of helpers that must agree on the key names, while the
 * two optional ids sit beside it at the top level.
 */
#include "export/pendingexport.h"

#include "export/localjson.h"

#include <QJsonDocument>
#include <QUuid>

namespace quendel {

namespace {

QJsonObject submissionObject(const ExportSubmission &submission)
{
    // The key is spelled "transcriptUuid" here, unlike "transcriptUUID" in the stored selection.
    // Entries already in the settings read back only while these spellings stay the same.
    return {{QStringLiteral("client"), submission.client},
            {QStringLiteral("transcriptUuid"), submission.transcriptUuid},
            {QStringLiteral("destination"), transcriptExportDestinationRawValue(submission.destination)},
            {QStringLiteral("contentType"), submission.contentType},
            {QStringLiteral("language"), submission.language},
            {QStringLiteral("requestId"), submission.requestId}};
}

std::optional<ExportSubmission> submissionFrom(const QJsonObject &object)
{
    const auto client = localjson::text(object, QStringLiteral("client"));
    const auto transcript = localjson::text(object, QStringLiteral("transcriptUuid"));
    const auto destination = localjson::destination(object, QStringLiteral("destination"));
    const auto contentType = localjson::text(object, QStringLiteral("contentType"));
    const auto language = localjson::text(object, QStringLiteral("language"));
    const auto requestId = localjson::text(object, QStringLiteral("requestId"));
    if (!client || !transcript || !destination || !contentType || !language || !requestId)
        return std::nullopt;
    return ExportSubmission{*client, *transcript, *destination, *contentType, *language, *requestId};
}

} // namespace

bool PendingExport::operator==(const PendingExport &other) const
{
    // Comparing the JSON forms covers all six submission fields. A field added to the submission
    // takes part in equality only once submissionObject writes it.
    return submissionObject(submission) == submissionObject(other.submission) && setupID == other.setupID
        && jobID == other.jobID;
}

QByteArray PendingExport::toLocalJson() const
{
    QJsonObject object{{QStringLiteral("submission"), submissionObject(submission)}};
    if (setupID)
        object.insert(QStringLiteral("setupID"), *setupID);
    if (jobID)
        object.insert(QStringLiteral("jobID"), *jobID);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<PendingExport> PendingExport::fromLocalJson(const QByteArray &json)
{
    const std::optional<QJsonObject> object = localjson::object(json);
    if (!object)
        return std::nullopt;
    const QJsonValue submission = object->value(QStringLiteral("submission"));
    if (!submission.isObject())
        return std::nullopt;
    std::optional<ExportSubmission> decoded = submissionFrom(submission.toObject());
    const QString setupKey = QStringLiteral("setupID");
    const QString jobKey = QStringLiteral("jobID");
    // Checked before the ids are read, because text() gives nothing for a number just as for an
    // absent key. With {"jobID":7} the whole record is refused instead of being restored as if no
    // job had been named.
    if (!decoded || !localjson::isOptionalText(*object, setupKey) || !localjson::isOptionalText(*object, jobKey))
        return std::nullopt;
    return PendingExport{*decoded, localjson::text(*object, setupKey), localjson::text(*object, jobKey)};
}

QString newExportRequestId()
{
    // The 36 characters are 32 hexadecimal digits and 4 hyphens; the default format would add two
    // braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace quendel
