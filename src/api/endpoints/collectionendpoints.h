#pragma once

#include "api/models/collectionmutationresponse.h"
#include "api/models/collectionsresponse.h"
#include "api/models/transcriptcollectionassignmentresponse.h"
#include "core/cancellationtoken.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;

// Collection operations; all speak for the selected team workspace. Creating a collection and
// assigning a transcript live on the web application's API.

QCoro::Task<CollectionsResponse> fetchCollections(APIClient &client,
                                                  const std::optional<CancellationToken> &cancellation = std::nullopt);
/// Posts only the values given.
QCoro::Task<CollectionMutationResponse> createCollection(APIClient &client, const std::optional<QString> &name,
                                                         const std::optional<QString> &icon,
                                                         const std::optional<QString> &color,
                                                         const std::optional<CancellationToken> &cancellation = std::nullopt);
/// PATCH collections/{uuid} with the three values.
QCoro::Task<CollectionMutationResponse> editCollection(APIClient &client, const QString &uuid, const QString &name,
                                                       const QString &icon, const QString &color,
                                                       const std::optional<CancellationToken> &cancellation = std::nullopt);
/// `operation` is "add", "remove" or "replace" (the last without a collection).
QCoro::Task<TranscriptCollectionAssignmentResponse> updateTranscriptCollection(APIClient &client,
                                                                               const QString &transcriptID,
                                                                               const std::optional<QString> &collectionUUID,
                                                                               const QString &operation,
                                                                               const std::optional<CancellationToken> &cancellation = std::nullopt);

} // namespace quendel
