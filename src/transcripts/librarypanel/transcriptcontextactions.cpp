#include "transcripts/librarypanel/transcriptcontextactions.h"

#include "core/localizedtext.h"
#include "transcripts/library/transcriptpermission.h"
#include "transcripts/librarypanel/transcriptcollectionactions.h"
#include "transcripts/librarypanel/webappaddress.h"
#include "ui/design/symbols.h"

#include <QMenu>

namespace quendel {

namespace {

QAction *addEntry(QMenu &menu, const char *name, const QString &key, const QString &english,
                  const std::function<void()> &action)
{
    QAction *entry = menu.addAction(localizedText(key, english));
    entry->setObjectName(QString::fromLatin1(name));
    QObject::connect(entry, &QAction::triggered, entry, [action] {
        if (action)
            action();
    });
    return entry;
}

} // namespace

std::optional<QUrl> TranscriptContextActions::shareAddress(const TranscriptSummary &transcript, const QUrl &webAppOrigin)
{
    return webAppTranscriptAddress(webAppOrigin, transcript.uuid,
                                   transcript.access ? transcript.access->workspaceUUID : std::nullopt);
}

void TranscriptContextActions::addTo(QMenu &menu) const
{
    const auto grants = [this](TranscriptPermission permission) { return grantsPermission(transcript.access, permission); };
    addEntry(menu, "details", QStringLiteral("transcript.context.details"), QStringLiteral("Details"), onShowDetails);
    addEntry(menu, "openInBrowser", QStringLiteral("transcript.context.open_in_browser"), QStringLiteral("Open in browser"),
             onOpenInBrowser);

    const bool canEdit = grants(&TranscriptEffectivePermissions::edit);
    if (canEdit) {
        menu.addSeparator();
        addEntry(menu, "rename", QStringLiteral("transcript.context.rename"), QStringLiteral("Rename"), onRename);
        if (transcript.isStarred)
            addEntry(menu, "star", QStringLiteral("transcript.context.unstar"), QStringLiteral("Unstar"), onToggleStar);
        else
            addEntry(menu, "star", QStringLiteral("transcript.context.star"), QStringLiteral("Star"), onToggleStar);
    }

    if (grants(&TranscriptEffectivePermissions::move)
        && (!TranscriptCollectionActions::availableCollections(transcript, collections).isEmpty()
            || transcript.collection)) {
        QMenu *submenu = menu.addMenu(localizedText(QStringLiteral("transcript.context.collection"), QStringLiteral("Collection")));
        submenu->menuAction()->setObjectName(QStringLiteral("collection"));
        TranscriptCollectionActions{transcript, collections, onAssignCollection}.addTo(*submenu);
    }

    if (grants(&TranscriptEffectivePermissions::exportTranscript)) {
        if (shareAddress(transcript, webAppOrigin)) {
            QMenu *share = menu.addMenu(symbols::icon(QStringLiteral("square.and.arrow.up"), palette::workspacePrimaryTextColor),
                                        localizedText(QStringLiteral("workspace.transcript.share"), QStringLiteral("Share")));
            share->menuAction()->setObjectName(QStringLiteral("share"));
            addEntry(*share, "copyLink", QStringLiteral("transcript.share.copy_link"), QStringLiteral("Copy link"), onCopyLink);
            addEntry(*share, "emailLink", QStringLiteral("transcript.share.email_link"), QStringLiteral("Email link"),
                     onEmailLink);
        }
        QMenu *exports = menu.addMenu(localizedText(QStringLiteral("transcript.export.title"), QStringLiteral("Export")));
        exports->menuAction()->setObjectName(QStringLiteral("export"));
        for (const TranscriptExportDestination destination : allTranscriptExportDestinations()) {
            QAction *entry = exports->addAction(transcriptExportDestinationTitle(destination));
            entry->setObjectName(transcriptExportDestinationRawValue(destination));
            const auto exportTo = onExport;
            QObject::connect(entry, &QAction::triggered, entry, [exportTo, destination] {
                if (exportTo)
                    exportTo(destination);
            });
        }
    }

    const bool canDelete = grants(&TranscriptEffectivePermissions::remove);
    if (canEdit || canDelete) {
        menu.addSeparator();
        if (canEdit)
            addEntry(menu, "archive", QStringLiteral("transcript.context.archive"), QStringLiteral("Archive"), onArchive);
        if (canDelete)
            addEntry(menu, "delete", QStringLiteral("transcript.context.delete"), QStringLiteral("Delete"), onDelete);
    }
}

} // namespace quendel
