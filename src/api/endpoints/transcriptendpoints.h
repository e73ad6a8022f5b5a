#pragma once

#include "api/models/speakeredit.h"
#include "api/models/speakerrenameresponse.h"
#include "api/models/summaryresponse.h"
#include "api/models/transcriptactionrequest.h"
#include "api/models/transcriptactionresponse.h"
#include "api/models/transcriptactionresult.h"
#include "api/models/transcriptaiaction.h"
#include "api/models/transcriptdetailresponse.h"
#include "api/models/transcriptlistresponse.h"
#include "api/models/transcriptratingrequest.h"
#include "api/models/transcriptsummary.h"
#include "api/models/transcripttranslationtype.h"
#include "api/models/translationresponse.h"
#include "core/cancellationtoken.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;

/// The direction in which the transcript list reads from its cursor.
enum class TranscriptListDirection { Ascending, Descending };

// The transcript operations of the service; all speak for the selected team workspace.

/// GET transcript/list/ with collection_uuid and cursor_id (each only when non-empty) and
/// cursor_direction ("ASC"/"DESC", only when given).
QCoro::Task<TranscriptListResponse> fetchTranscriptList(APIClient &client, const std::optional<QString> &collectionUUID,
                                                        const std::optional<QString> &cursorID,
                                                        std::optional<TranscriptListDirection> direction,
                                                        const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<TranscriptDetailResponse> fetchTranscriptDetail(APIClient &client, const QString &transcriptID,
                                                            const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<SummaryResponse> fetchTranscriptSummary(APIClient &client, const QString &transcriptID,
                                                    const std::optional<CancellationToken> &cancellation = std::nullopt);
/// "language" is always sent, "type" only when given.
QCoro::Task<TranslationResponse> fetchTranscriptTranslation(APIClient &client, const QString &transcriptID,
                                                            const QString &language,
                                                            std::optional<TranscriptTranslationType> type,
                                                            const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<TranslationResponse> fetchTranslationJob(APIClient &client, const QString &jobID,
                                                     const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<TranscriptActionResponse> fetchTranscriptAIAction(APIClient &client, const QString &transcriptID,
                                                              TranscriptAIAction action,
                                                              const std::optional<CancellationToken> &cancellation = std::nullopt);
/// Logs the action (with the headline's length only) and posts it.
QCoro::Task<TranscriptActionResult> performTranscriptAction(APIClient &client, const QString &transcriptID,
                                                            TranscriptAction action,
                                                            const std::optional<QString> &headline,
                                                            const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<SpeakerRenameResponse> renameUtteranceSpeaker(APIClient &client, const QString &transcriptID,
                                                          const SpeakerEdit &edit,
                                                          const std::optional<CancellationToken> &cancellation = std::nullopt);
/// GET job/<id>; a job the service reports as failed comes back as a record, whatever the status.
QCoro::Task<SpeakerRenameResponse> fetchSpeakerRenameJob(APIClient &client, const QString &jobID,
                                                         const std::optional<CancellationToken> &cancellation = std::nullopt);
/// POST rate: a like or dislike of one output of a transcript; the answer's body is not read.
QCoro::Task<void> rateTranscriptContent(APIClient &client, const TranscriptRatingRequest &rating,
                                        const std::optional<CancellationToken> &cancellation = std::nullopt);
/// The documents of the hits, in order; hits without one are left out.
QCoro::Task<QList<TranscriptSummary>> searchTranscripts(APIClient &client, QString text, qint64 page, qint64 perPage,
                                                        const std::optional<CancellationToken> &cancellation = std::nullopt);

} // namespace quendel
