// A like or dislike of one output of a transcript.

#include "transcripts/library/transcriptlistviewmodel.h"

#include "api/endpoints/transcriptendpoints.h"
#include "core/applog.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "transcripts/library/libraryutilities.h"

namespace quendel {

QCoro::Task<bool> TranscriptListViewModel::rateTranscript(QString transcriptUUID, QString contentType,
                                                          TranscriptContentRating rating,
                                                          std::optional<QString> feedback)
{
    TranscriptRatingRequest body;
    body.transcriptUUID = transcriptUUID.trimmed();
    body.type = contentType.trimmed();
    if (body.transcriptUUID.isEmpty() || body.type.isEmpty())
        co_return false;
    if (!selectionGrants(&TranscriptEffectivePermissions::rate)) {
        showDetailBanner(localizedText(QStringLiteral("workspace.permission.rate_denied"),
                                       QStringLiteral("Your workspace role cannot rate this transcript result.")));
        co_return false;
    }
    body.rate = rating;
    body.feedbackType = rating;
    if (feedback && !feedback->trimmed().isEmpty())
        body.feedback = feedback->trimmed();

    LibraryOperationGuard guard(*this, m_lifetime.token());
    guard.watchingContext();
    std::exception_ptr failure;
    try {
        auto sending = rateTranscriptContent(m_apiClient, body, m_lifetime.token());
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.holds() || (failure && isCancellation(failure)))
        co_return false;
    if (failure) {
        log(QStringLiteral("Failed to rate transcript ") + body.transcriptUUID + QStringLiteral(" content type=")
                + body.type + QStringLiteral(" rating=") + transcriptContentRatingRawValue(rating)
                + QStringLiteral(": ") + errorText(failure),
            AppLogLevel::Error, QStringLiteral("transcripts"));
        showDetailBanner(localizedText(QStringLiteral("feedback.unable_to_send"), QStringLiteral("Unable to send feedback.")));
        co_return false;
    }
    co_return true;
}

} // namespace quendel
