/*
 * Lays out the reading column of a transcript: header, reading pane and chat composer from top to
 * bottom, with a toast overlay on top. The constructor builds the widgets and connects the model
 * signals, which lead to two paths: `presentTranscript` updates the rows document with speakers,
 * seeking and pending edits, and `refresh` updates the header, audio bar, meeting link and
 * composer. The rows document is made on the pane's request through a factory, so
 * `presentTranscript` does nothing until then. An event filter hides the tabs and find bar slots
 * while they have nothing to show, and a resize sets the side padding.
 */
#include "window/transcriptreadercolumn.h"

#include "calendar/calendarrecordinglinkview.h"
#include "core/error.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"
#include "transcripts/chat/transcriptchatcomposer.h"
#include "transcripts/chat/transcriptchatscrollbehavior.h"
#include "transcripts/chat/transcriptchatthread.h"
#include "transcripts/chat/transcriptchatviewmodel.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/library/transcriptpermission.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "transcripts/readerpane/readeraudiobar.h"
#include "transcripts/readerpane/readercontentactions.h"
#include "transcripts/readerpane/readerpane.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "transcripts/readerpane/transcripttoastview.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceseparator.h"
#include "window/accountviewcontroller.h"
#include "window/composerbackdrop.h"
#include "window/passagebookmarksmenu.h"
#include "window/passagequestion.h"
#include "window/readerpassagebinding.h"
#include "window/transcriptfindbar.h"
#include "window/transcriptfindbutton.h"
#include "window/transcriptheaderview.h"
#include "window/transcripttabsrow.h"
#include "window/transcripttoastoverlay.h"
#include "window/transcriptviewswitcher.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quendel {

namespace {

constexpr int composerTopPadding = 8;

QColor readerSurfaceColor()
{
    // Read on each call, so a theme change is picked up; `ComposerBackdrop` is handed the new
    // colour separately.
    return Theme::shared().isDark() ? QColor(19, 21, 28) : QColor::fromRgbF(0.985f, 0.986f, 0.993f);
}

} // namespace

TranscriptReaderColumn::TranscriptReaderColumn(AccountViewController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("TranscriptReaderColumn"));
    TranscriptListViewModel &list = controller.transcriptsModel();
    // Made before the pane's factory is set, because `makeUtterancesView` attaches each new
    // document to it.
    m_passages = new ReaderPassageBinding(controller, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_headerRow = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(m_headerRow);
    headerLayout->setSpacing(8);
    m_headerView = new TranscriptHeaderView(list, controller.readerState(), controller.state(), m_headerRow);
    headerLayout->addWidget(m_headerView);
    m_linkSlot = new QWidget(m_headerRow);
    (new QVBoxLayout(m_linkSlot))->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(m_linkSlot);
    m_tabsSlot = new QWidget(m_headerRow);
    auto *tabsRow = new QHBoxLayout(m_tabsSlot);
    tabsRow->setContentsMargins(0, 0, 0, 0);
    tabsRow->setSpacing(16);
    headerLayout->addWidget(m_tabsSlot);
    m_findBarSlot = new QWidget(m_headerRow);
    (new QVBoxLayout(m_findBarSlot))->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(m_findBarSlot);
    headerLayout->addWidget(new WorkspaceSeparator(m_headerRow));
    // A slot takes room (and spacing) only once something was put in it.
    m_linkSlot->hide();
    // The filter is installed before the tabs row and the find bar are created in their slots, so
    // that it sees them being added. The link slot is left out: `refreshMeetingLink` decides about
    // that one.
    for (QWidget *slot : {m_tabsSlot, m_findBarSlot}) {
        slot->hide();
        slot->installEventFilter(this);
    }
    m_audioBar = new ReaderAudioBar(controller.audioPlayerModel(), m_headerRow);
    headerLayout->addWidget(m_audioBar);
    m_findBar = new TranscriptFindBar(controller.state(), controller.find(), m_findBarSlot);
    m_findBarSlot->layout()->addWidget(m_findBar);
    layout->addWidget(m_headerRow);
    auto *tabs = new TranscriptTabsRow(controller, m_tabsSlot);
    tabs->controlsLayout()->insertWidget(0, new TranscriptFindButton(controller.state(), controller.find(), tabs));
    // Filled when it opens, so the menu lists the bookmarks as they are then.
    connect(tabs->bookmarksMenu(), &QMenu::aboutToShow, tabs, [&controller, menu = tabs->bookmarksMenu()] {
        fillPassageBookmarksMenu(*menu, controller.passageBookmarks());
    });
    m_tabsSlot->layout()->addWidget(tabs);

    m_pane = new ReaderPane(controller.readerState(), controller.toasts(), this);
    m_pane->setUtterancesViewFactory(
        [this](const QList<TranscriptUtterance> &utterances, TranscriptProcessingKind processing, bool canEdit) {
            // This also stores the view in `m_document`, on which `presentTranscript` below works.
            QWidget *view = makeUtterancesView(canEdit);
            // The cast holds because `makeUtterancesView` creates a TranscriptRowDocumentView in
            // any case.
            auto *document = static_cast<TranscriptRowDocumentView *>(view);
            // Changing a copy of the current presentation keeps the fields not set here.
            TranscriptReaderPresentation presentation = document->presentation();
            presentation.processing = processing;
            presentation.reduceMotion = Theme::shared().reduceMotion();
            presentation.navigation = m_controller.state().passageNavigation();
            document->setPresentation(presentation);
            // Runs before the utterances are set, so speakers, seek state and a pending edit are
            // in place when the rows arrive.
            presentTranscript();
            document->setUtterances(utterances);
            return view;
        });
    // The chat's answer streams in below the last row; the pane follows it there.
    TranscriptChatViewModel &chatModel = controller.chatModel();
    connect(&chatModel, &TranscriptChatViewModel::isStreamingChanged, m_pane,
            [this, &chatModel] { m_pane->chatScrollBehavior()->setStreaming(chatModel.isStreaming()); });
    auto *chat = new TranscriptChatThread(controller.chatModel());
    chat->setCopyAction([this](const QString &text) { copyTextToClipboard(text, m_controller.toasts()); });
    m_pane->setChatThread(chat);
    // The reading area lies on the column's reader surface.
    m_pane->scrollArea()->viewport()->setAutoFillBackground(false);
    if (QWidget *content = m_pane->scrollArea()->widget())
        content->setAutoFillBackground(false);
    layout->addWidget(m_pane, 1);

    m_composerRow = new QWidget(this);
    auto *composerLayout = new QHBoxLayout(m_composerRow);
    m_composer = new TranscriptChatComposer(controller.chatModel(), m_composerRow);
    m_composer->setMaximumWidth(ReaderPane::readerMaxWidth);
    composerLayout->addWidget(m_composer);
    // The window state holds the composer's text, so the reader's passage questions land in it.
    connect(m_composer, &TranscriptChatComposer::promptChanged, &controller.state(),
            [this]() { m_controller.state().setTranscriptPrompt(m_composer->prompt()); });
    // The other half of the binding. The comparison stops an echo: text typed in the composer
    // comes back here through the state and must not be set a second time.
    connect(&controller.state(), &AccountViewState::transcriptPromptChanged, m_composer, [this]() {
        if (m_composer->prompt() != m_controller.state().transcriptPrompt())
            m_composer->setPrompt(m_controller.state().transcriptPrompt());
    });
    layout->addWidget(m_composerRow);
    // The controller is not owned by this column and may call this after the composer is gone,
    // hence the guarded pointer.
    controller.passageQuestion().setFocusComposer([composer = QPointer<TranscriptChatComposer>(m_composer)] {
        if (composer)
            composer->focusPrompt();
    });
    m_composerBackdrop = new ComposerBackdrop(m_composerRow, readerSurfaceColor());

    // Not added to the layout, so a toast covers the column instead of pushing its parts aside.
    m_toast = new TranscriptToastOverlay(controller.toasts(), &list, this);

    // A new detail triggers both groups: this one feeds the rows document, the next one the
    // widgets around it.
    for (auto signal : {&TranscriptListViewModel::selectedTranscriptDetailChanged,
                        &TranscriptListViewModel::isSelectedTranscriptAudioAvailableChanged,
                        &TranscriptListViewModel::pendingSpeakerEditsChanged})
        connect(&list, signal, this, &TranscriptReaderColumn::presentTranscript);
    for (auto signal : {&TranscriptListViewModel::selectedTranscriptDetailChanged,
                        &TranscriptListViewModel::isDetailLoadingChanged,
                        &TranscriptListViewModel::selectedTranscriptLocalAudioURLChanged,
                        &TranscriptListViewModel::isSelectedTranscriptAudioAvailableChanged,
                        &TranscriptListViewModel::selectedTranscriptSummaryChanged})
        connect(&list, signal, this, &TranscriptReaderColumn::refresh);
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        m_composerBackdrop->setSurface(readerSurfaceColor());
        update();
    });
    refresh();
}

TranscriptToastView *TranscriptReaderColumn::toastView() const
{
    return m_toast->toastView();
}

int TranscriptReaderColumn::panelPadding(qreal width)
{
    // 899 gives 24 and 900 gives 32.
    return width < 900 ? 24 : 32;
}

void TranscriptReaderColumn::applyMeetingRename(const QString &transcriptUUID, const QString &title)
{
    m_controller.transcriptsModel().applyRenamedTitle(transcriptUUID, title);
}

QWidget *TranscriptReaderColumn::makeUtterancesView(bool canEdit)
{
    auto *document = new TranscriptRowDocumentView;
    // `presentTranscript` works on the newest document, so this is set before the pane receives
    // it.
    m_document = document;
    document->setCanEdit(canEdit);
    // The pane scrolls; the document takes all of its height there and keeps live only the rows
    // near the part the pane shows.
    document->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A height of 100.2 becomes 101, so the last row is not cut off, and Qt's largest widget size
    // is the upper limit.
    connect(document, &TranscriptRowDocumentView::contentHeightChanged, document,
            [document](qreal height) { document->setFixedHeight(std::min(qCeil(height), QWIDGETSIZE_MAX)); });
    TranscriptReaderActions actions;
    actions.copy = [this](const QString &text) { copyTextToClipboard(text, m_controller.toasts()); };
    actions.seek = [this](qint64 startMs) { m_controller.jumpToPlayback(startMs); };
    // The binding adds its passage actions to the same set, so this has to come before
    // `setActions` passes the set on.
    m_passages->addActions(actions);
    document->setActions(actions);
    m_passages->attach(document);
    // A renamed speaker is saved for the shown transcript, in the language it is shown in.
    document->setSpeakerSave([this](SpeakerEdit edit) -> QCoro::Task<void> {
        TranscriptListViewModel &list = m_controller.transcriptsModel();
        // Read when the edit is saved, not when the document is made, so the rename goes to the
        // transcript selected at that time; with none selected it is cancelled.
        const std::optional<TranscriptDetail> &detail = list.selectedTranscriptDetail();
        if (!detail)
            throw CancellationError();
        co_await list.saveSpeakerRename(detail->uuid, edit, m_controller.readerState().selectedTranslationCode());
    });
    return document;
}

TranscriptRowDocumentView *TranscriptReaderColumn::utterancesDocument() const
{
    return m_document;
}

void TranscriptReaderColumn::presentTranscript()
{
    if (!m_document)
        return;
    const TranscriptListViewModel &list = m_controller.transcriptsModel();
    const std::optional<TranscriptDetail> &detail = list.selectedTranscriptDetail();
    TranscriptReaderPresentation presentation = m_document->presentation();
    // A row may seek whenever the audio exists: the jump downloads it first when needed.
    presentation.canSeek = list.isSelectedTranscriptAudioAvailable() == true;
    // The values here are compared before they are set, so a signal that changes none of them
    // leaves the document untouched.
    if (presentation != m_document->presentation())
        m_document->setPresentation(presentation);
    const QStringList speakers = detail ? detail->utteranceContent().speakers : QStringList();
    if (speakers != m_document->speakers())
        m_document->setSpeakers(speakers);
    const std::optional<SpeakerEdit> pending = detail ? list.pendingSpeakerEdit(detail->uuid) : std::nullopt;
    if (pending != m_document->pendingEdit())
        m_document->setPendingEdit(pending);
}

bool TranscriptReaderColumn::showsAudioBar() const
{
    const TranscriptListViewModel &list = m_controller.transcriptsModel();
    // The bar needs the audio file on disk, while a row may seek earlier than that. A known URL is
    // not enough, as the file may have been removed since.
    const std::optional<QUrl> &local = list.selectedTranscriptLocalAudioURL();
    return m_controller.hasLoadedDetail() && list.isSelectedTranscriptAudioAvailable() == true && local
        && QFileInfo::exists(local->toLocalFile());
}

void TranscriptReaderColumn::refresh()
{
    const TranscriptListViewModel &list = m_controller.transcriptsModel();
    const bool loaded = m_controller.hasLoadedDetail();
    // The header goes as a whole until a detail is loaded, taking tabs, find bar, link and audio
    // bar with it.
    m_headerRow->setVisible(loaded);
    m_findBar->refresh();
    m_audioBar->setVisible(showsAudioBar());
    refreshMeetingLink();
    const std::optional<TranscriptSummary> &summary = list.selectedTranscriptSummary();
    const std::optional<TranscriptDetail> &detail = list.selectedTranscriptDetail();
    m_composer->setDetailLoaded(loaded);
    // The loaded detail's rights are the freshest; the row's stand in until it arrives.
    const std::optional<TranscriptAccessMetadata> &access = detail ? detail->access
                                                                   : (summary ? summary->access : std::nullopt);
    m_composer->setChatPermitted(grantsPermission(access, &TranscriptEffectivePermissions::chat));
    // Without a detail the composer gets no id, even though a summary may already be selected.
    m_composer->setTranscriptUUID(detail ? std::optional<QString>(detail->uuid) : std::nullopt);
}

// One link view serves every transcript the header shows: a newly shown transcript starts its
// link afresh, and answers for the former one change nothing there.
void TranscriptReaderColumn::refreshMeetingLink()
{
    TranscriptListViewModel &list = m_controller.transcriptsModel();
    const std::optional<TranscriptDetail> &detail = list.selectedTranscriptDetail();
    // The view itself is kept for the next transcript; only its slot disappears.
    if (!m_controller.hasLoadedDetail() || !detail) {
        m_linkSlot->hide();
        return;
    }
    const std::optional<TranscriptSummary> &summary = list.selectedTranscriptSummary();
    // The right to edit is taken from the summary here, so without one the link cannot be edited.
    const bool canEdit = summary && grantsPermission(summary->access, &TranscriptEffectivePermissions::edit);
    if (m_linkView) {
        m_linkView->setTranscript(detail->uuid, canEdit);
        // `isHidden` is the view's own setting, so it can be read while the slot around it is
        // hidden.
        m_linkSlot->setVisible(!m_linkView->isHidden());
        return;
    }
    // The link view may answer after this column is gone, so the callback checks a guarded pointer
    // instead of using `this`.
    QPointer<TranscriptReaderColumn> self(this);
    m_linkView = new CalendarRecordingLinkView(
        list.apiClient(), detail->uuid, canEdit,
        [self](const QString &uuid, const QString &title) {
            if (self)
                self->applyMeetingRename(uuid, title);
        },
        list.clock(), m_linkSlot);
    m_linkSlot->layout()->addWidget(m_linkView);
    // The slot shows with the view, so an empty link adds no spacing to the header.
    connect(m_linkView, &CalendarRecordingLinkView::changed, m_linkSlot, [this] {
        // The change can come after the detail was unloaded, so that is tested again before the
        // slot shows.
        m_linkSlot->setVisible(m_controller.hasLoadedDetail() && m_linkView && !m_linkView->isHidden());
    });
    m_linkSlot->setVisible(!m_linkView->isHidden());
}

bool TranscriptReaderColumn::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    const bool isSlot = watched == m_tabsSlot || watched == m_findBarSlot;
    if (isSlot && type == QEvent::ChildAdded) {
        // A child that shows or hides itself later changes whether its slot takes room.
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
            child->installEventFilter(this);
    }
    // ShowToParent and HideToParent are sent even while the slot is hidden, which lets a child
    // bring its slot back; plain show events would not come then.
    QWidget *slot = nullptr;
    // A child can join its slot before it is in the slot's layout, so ChildAdded may find nothing
    // to count; the LayoutRequest that follows counts again.
    if (isSlot && (type == QEvent::ChildAdded || type == QEvent::ChildRemoved || type == QEvent::LayoutRequest))
        slot = static_cast<QWidget *>(watched);
    else if ((type == QEvent::ShowToParent || type == QEvent::HideToParent) && watched->parent()
             && (watched->parent() == m_tabsSlot || watched->parent() == m_findBarSlot))
        slot = static_cast<QWidget *>(watched->parent());
    if (slot) {
        bool filled = false;
        // One child that is not itself hidden is enough to give the slot room.
        for (int index = 0; index < slot->layout()->count(); ++index)
            if (QWidget *child = slot->layout()->itemAt(index)->widget(); child && !child->isHidden())
                filled = true;
        slot->setVisible(filled);
    }
    // The events are only watched: the base class returns false, so they still reach their widget.
    return QWidget::eventFilter(watched, event);
}

void TranscriptReaderColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Margins are set here and not in the constructor because they depend on the width.
    const int padding = panelPadding(width());
    m_headerRow->layout()->setContentsMargins(padding, 8, padding, 0);
    m_composerRow->layout()->setContentsMargins(padding, composerTopPadding, padding,
                                                TranscriptChatComposer::barBottomPadding);
    m_controller.state().setTranscriptPanelWidth(width());
}

void TranscriptReaderColumn::paintEvent(QPaintEvent *)
{
    // Fills the whole column because the pane's viewport and content do not fill their own
    // background, so this colour shows through.
    QPainter(this).fillRect(rect(), readerSurfaceColor());
}

} // namespace quendel
