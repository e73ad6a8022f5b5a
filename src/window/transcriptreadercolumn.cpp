#include "window/transcriptreadercolumn.h"

#include "core/error.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"
#include "transcripts/chat/transcriptchatcomposer.h"
#include "transcripts/chat/transcriptchatthread.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/library/transcriptpermission.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "transcripts/readerpane/readeraudiobar.h"
#include "transcripts/readerpane/readercontentactions.h"
#include "transcripts/readerpane/readerheadercontrols.h"
#include "transcripts/readerpane/readerpane.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "transcripts/readerpane/transcripttoastview.h"
#include "ui/design/theme.h"
#include "window/accountviewcontroller.h"

#include <QFileInfo>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quendel {

namespace {

constexpr int composerTopPadding = 8;
constexpr int toastTopMargin = 12;

QColor readerSurfaceColor()
{
    return Theme::shared().isDark() ? QColor(19, 21, 28) : QColor::fromRgbF(0.985f, 0.986f, 0.993f);
}

} // namespace

TranscriptReaderColumn::TranscriptReaderColumn(AccountViewController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("TranscriptReaderColumn"));
    TranscriptListViewModel &list = controller.transcriptsModel();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_headerRow = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(m_headerRow);
    headerLayout->setSpacing(8);
    m_header = new ReaderHeaderControls(controller.readerState(), controller.audioPlayerModel(), m_headerRow);
    headerLayout->addWidget(m_header, 0, Qt::AlignLeft);
    m_audioBar = new ReaderAudioBar(controller.audioPlayerModel(), m_headerRow);
    headerLayout->addWidget(m_audioBar);
    layout->addWidget(m_headerRow);

    m_pane = new ReaderPane(controller.readerState(), controller.toasts(), this);
    m_pane->setUtterancesViewFactory(
        [this](const QList<TranscriptUtterance> &utterances, TranscriptProcessingKind processing, bool canEdit) {
            QWidget *view = makeUtterancesView(canEdit);
            auto *document = static_cast<TranscriptRowDocumentView *>(view);
            TranscriptReaderPresentation presentation = document->presentation();
            presentation.processing = processing;
            presentation.reduceMotion = Theme::shared().reduceMotion();
            document->setPresentation(presentation);
            document->setUtterances(utterances);
            return view;
        });
    auto *chat = new TranscriptChatThread(controller.chatModel());
    chat->setCopyAction([this](const QString &text) { copyTextToPasteboard(text, m_controller.toasts()); });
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
    layout->addWidget(m_composerRow);

    m_toast = new TranscriptToastView(controller.toasts(), this);

    for (auto signal : {&TranscriptListViewModel::selectedTranscriptDetailChanged,
                        &TranscriptListViewModel::isDetailLoadingChanged,
                        &TranscriptListViewModel::selectedTranscriptLocalAudioURLChanged,
                        &TranscriptListViewModel::isSelectedTranscriptAudioAvailableChanged,
                        &TranscriptListViewModel::selectedTranscriptSummaryChanged})
        connect(&list, signal, this, &TranscriptReaderColumn::refresh);
    connect(&controller.toasts(), &TranscriptToastPresenter::toastChanged, this, &TranscriptReaderColumn::placeToast);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    refresh();
}

QWidget *TranscriptReaderColumn::makeUtterancesView(bool canEdit)
{
    auto *document = new TranscriptRowDocumentView;
    document->setCanEdit(canEdit);
    // The pane scrolls; the document shows all of its height.
    document->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(document, &TranscriptRowDocumentView::contentHeightChanged, document,
            [document](qreal height) { document->setFixedHeight(qCeil(height)); });
    TranscriptReaderActions actions;
    actions.seek = [this](qint64 startMs) { m_controller.jumpToPlayback(startMs); };
    document->setActions(actions);
    // A renamed speaker is saved for the shown transcript, in the language it is shown in.
    document->setSpeakerSave([this](SpeakerEdit edit) -> QCoro::Task<void> {
        TranscriptListViewModel &list = m_controller.transcriptsModel();
        const std::optional<TranscriptDetail> &detail = list.selectedTranscriptDetail();
        if (!detail)
            throw CancellationError();
        co_await list.saveSpeakerRename(detail->uuid, edit, m_controller.readerState().selectedTranslationCode());
    });
    return document;
}

bool TranscriptReaderColumn::showsAudioBar() const
{
    const TranscriptListViewModel &list = m_controller.transcriptsModel();
    const std::optional<QUrl> &local = list.selectedTranscriptLocalAudioURL();
    return m_controller.hasLoadedDetail() && list.isSelectedTranscriptAudioAvailable() == true && local
        && QFileInfo::exists(local->toLocalFile());
}

void TranscriptReaderColumn::refresh()
{
    const TranscriptListViewModel &list = m_controller.transcriptsModel();
    const bool loaded = m_controller.hasLoadedDetail();
    m_headerRow->setVisible(loaded);
    m_audioBar->setVisible(showsAudioBar());
    const std::optional<TranscriptSummary> &summary = list.selectedTranscriptSummary();
    m_composer->setDetailLoaded(loaded);
    m_composer->setChatPermitted(!summary || grantsPermission(summary->access, &TranscriptEffectivePermissions::chat));
    const std::optional<TranscriptDetail> &detail = list.selectedTranscriptDetail();
    m_composer->setTranscriptUUID(detail ? std::optional<QString>(detail->uuid) : std::nullopt);
}

void TranscriptReaderColumn::placeToast()
{
    m_toast->adjustSize();
    m_toast->move((width() - m_toast->width()) / 2, toastTopMargin);
    m_toast->raise();
}

void TranscriptReaderColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int padding = ReaderPane::horizontalPadding(width());
    m_headerRow->layout()->setContentsMargins(padding, 8, padding, 0);
    m_composerRow->layout()->setContentsMargins(padding, composerTopPadding, padding,
                                                TranscriptChatComposer::barBottomPadding);
    m_controller.state().setTranscriptPanelWidth(width());
    placeToast();
}

void TranscriptReaderColumn::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), readerSurfaceColor());
}

} // namespace quendel
