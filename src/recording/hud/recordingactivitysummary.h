#pragma once

#include "recording/flow/recordinghudstate.h"
#include "recording/flow/transcriptionactivityitem.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// What the activity bar shows, derived afresh from the recording state and the activity items.
struct RecordingActivitySummary {
    /// An upload runs or failed: the recording has a row of its own.
    bool includesRecordingEntry = false;
    int entryCount = 0;
    /// The first item with an error; else the last emphasized one; else the last one.
    std::optional<TranscriptionActivityItem> featuredItem;
    bool hasAnyError = false;
    /// The collapsed bar speaks of the recording rather than of the featured item.
    bool showsRecordingState = false;
    QString title;

    static RecordingActivitySummary make(RecordingHUDState state, const QString &statusMessage,
                                         const QList<TranscriptionActivityItem> &items);
};

} // namespace quendel
