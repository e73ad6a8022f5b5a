#pragma once

#include "api/json/jsonobject.h"
#include "api/json/jsonobjectwriter.h"
#include "api/models/transcriptexportdestination.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The records of the export protocol: what an export asks for, and the states the service reports.

namespace quendel {

/// What one export asks for; also the body of a setup session, and decodable so the export flow
/// can keep it for resumption.
struct ExportSubmission {
    QString client;
    QString transcriptUuid;
    TranscriptExportDestination destination = TranscriptExportDestination::Pdf;
    QString contentType;
    QString language;
    QString requestId;

    JsonObjectWriter toJson() const;
    static ExportSubmission decode(const JsonObject &object);
};

/// The body of a direct export: the submission without its client and transcript.
struct ExportFileSubmission {
    TranscriptExportDestination destination = TranscriptExportDestination::Pdf;
    QString contentType;
    QString language;
    QString requestId;

    static ExportFileSubmission from(const ExportSubmission &submission);
    JsonObjectWriter toJson() const;
};

/// The state of a browser setup session; "id" and "status" are required.
struct ExportSetupState {
    QString id;
    QString status;
    std::optional<QUrl> setupUrl;
    std::optional<QString> jobId;
    std::optional<QString> description;

    static ExportSetupState decode(const JsonObject &object);
};

/// The reply to a direct export: the job to follow.
struct ExportCreated {
    QString jobId;

    static ExportCreated decode(const JsonObject &object);
};

/// The state of an export job; every field is optional, so any JSON object decodes. A job the
/// service reports as failed on a "job/" path is a result rather than an error.
struct ExportResult {
    std::optional<QString> status;
    std::optional<QUrl> url;
    std::optional<QString> fileName;
    std::optional<QString> delivery;
    std::optional<QString> description;

    bool isFailedJob(int httpStatus) const;
    static ExportResult decode(const JsonObject &object);
};

/// One export connection of the user.
struct ExportConnection {
    QString provider;
    bool connected = false;
    std::optional<QString> account;
    std::optional<QString> targetName;

    static ExportConnection decode(const JsonObject &object);
};

/// The user's export connections.
struct ExportConnections {
    QList<ExportConnection> connections;

    static ExportConnections decode(const JsonObject &object);
};

} // namespace quendel
