#pragma once

#include "standin/demojobs.h"
#include "standin/demolibrary.h"

#include <memory>

namespace quendel::standin {

/// The transcript operations of the demo, answered as the service answers them: the summary, a
/// translation (any language) and the AI outputs as jobs (`DemoJobs`); the actions rename, star,
/// unstar, archive and delete, a speaker change (a job too, applied when it completes), collection
/// changes and ratings, each changing `library` as the service would.
class DemoOperations {
public:
    explicit DemoOperations(std::shared_ptr<DemoLibrary> library, int runningPolls = 2);

    /// GET transcript/<id>/summary
    Reply summaryReply(const RecordedRequest &request);
    /// GET transcript/<id>/translate?language=…[&type=formatted|utterances]
    Reply translationReply(const RecordedRequest &request);
    /// GET transcript/<id>/<action> for notes, follow_up, outline and action_items.
    Reply aiOutputReply(const RecordedRequest &request, const std::string &action);
    /// GET job/<id>
    Reply jobReply(const RecordedRequest &request);
    /// POST transcript/<id>/action {"action", "headline"}
    Reply actionReply(const RecordedRequest &request);
    /// POST utterances {"transcript", "speaker", "new_speaker", "utterance_index"}
    Reply speakerRenameReply(const RecordedRequest &request);
    /// POST rate {"transcript_uuid", "type", "rate", "feedback_type", "feedback"}
    Reply rateReply(const RecordedRequest &request);
    /// POST (web application) transcript/<id>/collections {"collection_uuid", "operation"}
    Reply collectionAssignmentReply(const RecordedRequest &request);

private:
    std::shared_ptr<DemoLibrary> m_library;
    DemoJobs m_jobs;
};

/// Serves every operation of `operations` on `server`, each handler passed through `wrap` when given.
void installOperationRoutes(StandinServer &server, std::shared_ptr<DemoOperations> operations,
                            const HandlerWrap &wrap = {});

} // namespace quendel::standin
