#include "window/readerpassagebinding.h"

#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/reader/transcriptreaderactions.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "window/accountviewcontroller.h"
#include "window/passagebookmarkcontroller.h"
#include "window/passagequestion.h"
#include "window/transcriptfind.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace quendel {

ReaderPassageBinding::ReaderPassageBinding(AccountViewController &controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
    AccountViewState &state = controller.state();
    for (auto signal : {&AccountViewState::isFindPresentedChanged, &AccountViewState::findQueryChanged,
                        &AccountViewState::bookmarksChanged, &AccountViewState::passageNavigationChanged})
        connect(&state, signal, this, &ReaderPassageBinding::present);
    for (auto signal : {&TranscriptListViewModel::selectedTranscriptDetailChanged,
                        &TranscriptListViewModel::selectedTranscriptSummaryChanged})
        connect(&controller.transcriptsModel(), signal, this, &ReaderPassageBinding::present);
}

void ReaderPassageBinding::addActions(TranscriptReaderActions &actions)
{
    AccountViewController *controller = &m_controller;
    actions.bookmark = [controller](qsizetype index, TextRange range) {
        controller->passageBookmarks().toggleBookmark(int(index), int(range.location), int(range.length));
    };
    actions.askAI = [controller](const QString &text) { controller->passageQuestion().askAboutPassage(text); };
    actions.inspectSpeaker = [controller](const QString &speaker) { controller->find().showSpeakerStatements(speaker); };
}

void ReaderPassageBinding::attach(TranscriptRowDocumentView *document, QScrollArea *area)
{
    m_document = document;
    m_area = area;
    present();
}

void ReaderPassageBinding::present()
{
    if (!m_document)
        return;
    const AccountViewState &state = m_controller.state();
    TranscriptReaderPresentation presentation = m_document->presentation();
    presentation.canAskAI = m_controller.passageQuestion().canAsk();
    presentation.query = state.isFindPresented() ? state.findQuery() : QString();
    presentation.bookmarkedIndices.clear();
    for (const TranscriptBookmark &bookmark : state.bookmarks())
        presentation.bookmarkedIndices.insert(bookmark.index);
    const bool newRequest = state.passageNavigation() && presentation.navigation != state.passageNavigation();
    presentation.navigation = state.passageNavigation();
    m_document->setPresentation(presentation);
    // The rows lie in the pane's scrolling column, so the column scrolls; after layout has settled.
    if (newRequest)
        QTimer::singleShot(0, this, &ReaderPassageBinding::scrollToNavigation);
}

void ReaderPassageBinding::scrollToNavigation()
{
    const std::optional<TranscriptNavigationRequest> &request = m_controller.state().passageNavigation();
    if (!m_document || !m_area || !m_area->widget() || !request)
        return;
    const qsizetype row = m_document->sourceIndices().indexOf(request->passage.index);
    if (row < 0)
        return;
    const QRectF band = m_document->rowBand(row);
    const QPoint top = m_document->viewport()->mapTo(m_area->widget(), QPoint(0, int(band.top())));
    const int margin = std::min(int(band.height() / 2) + 16, m_area->viewport()->height() / 2);
    m_area->ensureVisible(top.x(), top.y() + int(band.height() / 2), 0, margin);
}

} // namespace quendel
