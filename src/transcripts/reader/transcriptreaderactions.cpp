/*
 * Backs the default copy action, replacing the clipboard's contents but not the mouse selection.
 */
#include "transcripts/reader/transcriptreaderactions.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quendel {

void TranscriptReaderActions::copyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace quendel
