#pragma once

#include "api/models/transcriptdetail.h"
#include "api/models/transcriptexportdestination.h"
#include "api/models/transcriptsummary.h"
#include "window/transcriptheadermetadata.h"

#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
class QToolButton;

namespace quendel {

class AccountViewState;
class TranscriptCollectionChip;
class TranscriptInlineTitle;
class TranscriptListViewModel;
class TranscriptReaderState;

/// The header above the reader of the selected transcript's loaded detail: its collection (a menu
/// to change it, or a plain chip without the right to move), its title (renamed in place with the
/// right to edit), a metadata line of date, duration and speakers, and the star, Share and More
/// actions. Its context menu and More hold the transcript menu the window supplies. Main thread.
class TranscriptHeaderView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal titleFontSize = 25;

    /// Every reference must outlive the view.
    TranscriptHeaderView(TranscriptListViewModel &list, TranscriptReaderState &reader, AccountViewState &state,
                         QWidget *parent = nullptr);

    /// Fills the transcript menu of the selected transcript (More actions and the context menu).
    void setTranscriptMenu(std::function<void(QMenu *)> fill) { m_fillMenu = std::move(fill); }

    TranscriptCollectionChip *collectionChip() const { return m_chip; }
    TranscriptInlineTitle *title() const { return m_title; }
    const TranscriptHeaderMetadata &metadata() const { return m_metadata; }
    QToolButton *starButton() const { return m_star; }
    QToolButton *shareButton() const { return m_share; }
    QToolButton *moreButton() const { return m_more; }
    /// The collection menu as it would open now; null without the right to move.
    QMenu *makeCollectionMenu(QWidget *parent);
    /// The transcript menu as it would open now.
    QMenu *makeTranscriptMenu(QWidget *parent);

Q_SIGNALS:
    /// Share was pressed: the window opens the export sheet for `transcript`.
    void exportRequested(const quendel::TranscriptSummary &transcript, quendel::TranscriptExportDestination destination);

private:
    void refresh();
    void refreshShare();
    void rebuildTitle(const TranscriptDetail &detail);
    void share();

    TranscriptListViewModel &m_list;
    TranscriptReaderState &m_reader;
    AccountViewState &m_state;
    std::function<void(QMenu *)> m_fillMenu;
    TranscriptCollectionChip *m_chip;
    QWidget *m_titleSlot;
    TranscriptInlineTitle *m_title = nullptr;
    QString m_titleUUID;
    QWidget *m_metadataLine;
    QList<QLabel *> m_metadataTexts;
    QList<QWidget *> m_metadataItems;
    TranscriptHeaderMetadata m_metadata;
    QToolButton *m_star;
    QToolButton *m_share;
    QToolButton *m_more;
};

} // namespace quendel
