#pragma once

#include "api/models/transcriptutterance.h"

#include <QList>

namespace quendel {

class TranscriptReaderState;

/// The utterances that find and passage bookmarks index: nothing without a detail; the utterances
/// shown when there are any; the whole display text as one utterance while the plain transcript
/// shows without speaker rows; otherwise nothing.
QList<TranscriptUtterance> readerPassageUtterances(const TranscriptReaderState &reader);

} // namespace quendel
