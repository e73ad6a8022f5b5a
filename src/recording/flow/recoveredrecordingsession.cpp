/*
 * Answers the session interface for a take that is already one file, so finalizing only hands out
 * the stored path.
 */
#include "recording/flow/recoveredrecordingsession.h"

#include "recording/flow/recordingflowerror.h"
#include "recording/recordingdestination.h"

namespace quendel {

QCoro::Task<void> RecoveredRecordingSession::start()
{
    throw RecordingFlowError(RecordingFlowError::missingSession);
    // Makes this a coroutine, so the error surfaces when the task is awaited.
    co_return;
}

QCoro::Task<void> RecoveredRecordingSession::pause()
{
    co_return;
}

QCoro::Task<QString> RecoveredRecordingSession::finalize()
{
    co_return QString(m_path);
}

QCoro::Task<void> RecoveredRecordingSession::discard()
{
    removeItemIfExists(m_path);
    removeItemIfExists(m_takeRecordPath);
    co_return;
}

} // namespace quendel
