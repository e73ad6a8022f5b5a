#include "recording/hud/recordingactivitysummary.h"

#include "core/localizedtext.h"

#include <algorithm>

namespace quendel {

RecordingActivitySummary RecordingActivitySummary::make(RecordingHUDState state, const QString &statusMessage,
                                                        const QList<TranscriptionActivityItem> &items)
{
    RecordingActivitySummary summary;
    const bool failed = state == RecordingHUDState::Failed;
    summary.includesRecordingEntry = state == RecordingHUDState::Uploading || failed;
    summary.entryCount = int(items.size()) + (summary.includesRecordingEntry ? 1 : 0);

    const auto withError = std::find_if(items.begin(), items.end(), [](const auto &item) { return item.hasError; });
    const auto emphasized = std::find_if(items.rbegin(), items.rend(), [](const auto &item) { return item.isEmphasized; });
    if (withError != items.end())
        summary.featuredItem = *withError;
    else if (emphasized != items.rend())
        summary.featuredItem = *emphasized;
    else if (!items.isEmpty())
        summary.featuredItem = items.last();

    summary.hasAnyError = failed || withError != items.end();
    summary.showsRecordingState = summary.includesRecordingEntry
        && (failed || !summary.featuredItem || !summary.featuredItem->hasError);
    if (summary.showsRecordingState)
        summary.title = statusMessage;
    else if (summary.featuredItem)
        summary.title = summary.featuredItem->message;
    else
        summary.title = localizedText(QStringLiteral("transcription.activity.title"), QStringLiteral("Recording activity"));
    return summary;
}

} // namespace quendel
