/*
 * Carries row actions out to the window's controllers and window state back into the row document.
 * Signals from the view state and the transcript list all end in one refresh, which fills the
 * presentation from current values, so the order in which they arrive does not matter. Nothing is
 * pushed until a document is attached.
 */
#include "window/readerpassagebinding.h"

#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/reader/transcriptreaderactions.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "window/accountviewcontroller.h"
#include "window/passagebookmarkcontroller.h"
#include "window/passagequestion.h"
#include "window/transcriptfind.h"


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
    // The lambdas capture the controller rather than this binding, so they do not depend on the
    // binding's lifetime but need the controller alive.
    AccountViewController *controller = &m_controller;
    actions.bookmark = [controller](qsizetype index, TextRange range) {
        controller->passageBookmarks().toggleBookmark(int(index), int(range.location), int(range.length));
    };
    actions.askAI = [controller](const QString &text) { controller->passageQuestion().askAboutPassage(text); };
    actions.inspectSpeaker = [controller](const QString &speaker) { controller->find().showSpeakerStatements(speaker); };
}

void ReaderPassageBinding::attach(TranscriptRowDocumentView *document)
{
    m_document = document;
    present();
}

void ReaderPassageBinding::present()
{
    // The QPointer turns null when the document is destroyed, so a later signal ends here.
    if (!m_document)
        return;
    const AccountViewState &state = m_controller.state();
    // Starts from the document's own presentation, so fields not set below keep their values.
    TranscriptReaderPresentation presentation = m_document->presentation();
    presentation.canAskAI = m_controller.passageQuestion().canAsk();
    // A query kept while find is hidden must not highlight rows, so it is passed on as empty.
    presentation.query = state.isFindPresented() ? state.findQuery() : QString();
    presentation.bookmarkedIndices.clear();
    for (const TranscriptBookmark &bookmark : state.bookmarks())
        presentation.bookmarkedIndices.insert(bookmark.index);
    presentation.navigation = state.passageNavigation();
    m_document->setPresentation(presentation);
}

} // namespace quendel
