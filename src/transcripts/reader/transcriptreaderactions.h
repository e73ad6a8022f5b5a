#pragma once

#include "transcripts/reader/textrange.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace quendel {

/// Where the rows send what the user asks for. The default copies to the clipboard and does
/// nothing else; owners replace the record as a whole.
struct TranscriptReaderActions {
    /// "Copy": the selected text.
    std::function<void(const QString &)> copy = copyToClipboard;
    /// "Bookmark": the source index and the row's selected range (which may be empty).
    std::function<void(qsizetype, TextRange)> bookmark = [](qsizetype, TextRange) {};
    /// "Ask AI about this": the selected text.
    std::function<void(const QString &)> askAI = [](const QString &) {};
    /// "Jump to playback": the utterance start in milliseconds.
    std::function<void(qint64)> seek = [](qint64) {};
    /// "Show speaker statements": the trimmed speaker name. Without it the rows disable that entry.
    std::function<void(const QString &)> inspectSpeaker;

    /// Puts `text` on the clipboard as plain text.
    static void copyToClipboard(const QString &text);
};

} // namespace quendel
