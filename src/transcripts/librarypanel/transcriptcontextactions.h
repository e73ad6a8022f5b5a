#pragma once

#include "api/models/transcriptcollection.h"
#include "api/models/transcriptexportdestination.h"
#include "api/models/transcriptsummary.h"

#include <QList>
#include <QUrl>
#include <functional>
#include <optional>

class QMenu;

namespace quendel {

/// The context menu of a transcript row, built afresh each time it opens: Details and Open in
/// browser; Rename and Star/Unstar (with `edit`); the Collection submenu (with `move`, when there
/// is a collection to offer or a current one); Share (Copy link, Email link) and the Export
/// submenu (with `export`); Archive (with `edit`) and Delete (with `delete`). Each entry only
/// calls its callback.
struct TranscriptContextActions {
    TranscriptSummary transcript;
    QList<TranscriptCollection> collections;
    /// The web application's address, for the share address.
    QUrl webAppOrigin;
    std::function<void()> onShowDetails;
    std::function<void()> onOpenInBrowser;
    std::function<void()> onRename;
    std::function<void()> onToggleStar;
    std::function<void(std::optional<TranscriptCollection>)> onAssignCollection;
    std::function<void()> onArchive;
    std::function<void()> onDelete;
    std::function<void(TranscriptExportDestination)> onExport;
    /// Share: puts the share address on the clipboard.
    std::function<void()> onCopyLink;
    /// Share: writes an e-mail holding the share address.
    std::function<void()> onEmailLink;

    /// The transcript's page in the web application, with "workspace_uuid" when the transcript
    /// names its workspace; nothing when no valid http or https address results.
    static std::optional<QUrl> shareAddress(const TranscriptSummary &transcript, const QUrl &webAppOrigin);

    /// Adds the entries to `menu`.
    void addTo(QMenu &menu) const;
};

} // namespace quendel
