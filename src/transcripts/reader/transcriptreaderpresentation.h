#pragma once

#include "transcripts/reader/transcriptpassage.h"

#include <QSet>
#include <QString>
#include <optional>

namespace quendel {

/// What the reader waits for while its text is shown.
enum class TranscriptProcessingKind {
    /// Nothing is pending; the text is live.
    None,
    /// A translation of the open transcript is being loaded.
    Translation,
    /// The output of a transcript action is being produced.
    Action,
};

/// The reader state the rows show, handed down on every change by the reading pane.
struct TranscriptReaderPresentation {
    bool canSeek = false;
    bool canAskAI = false;
    /// Source indices of the utterances that hold at least one bookmark.
    QSet<qsizetype> bookmarkedIndices;
    /// The find text while the find bar is shown, else empty.
    QString query;
    /// The latest navigation request.
    std::optional<TranscriptNavigationRequest> navigation;
    TranscriptProcessingKind processing = TranscriptProcessingKind::None;
    bool reduceMotion = false;

    bool operator==(const TranscriptReaderPresentation &) const = default;

    bool isProcessing() const { return processing != TranscriptProcessingKind::None; }
};

} // namespace quendel
