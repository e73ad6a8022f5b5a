#pragma once

#include "transcripts/library/transcriptlistviewmodel.h"
#include "window/accountviewcontroller.h"
#include "window/displayedtranscriptcontent.h"
#include "window/transcriptviewswitcher.h"
#include "windowfixture.h"

#include <memory>

namespace quendel::test {

/// Serves the summary, the AI outputs and translations of every transcript at once: French as
/// formatted text "Bonjour tout le monde" or as two utterances, the outputs and the summary as
/// short Markdown.
void serveReaderOutputs(standin::StandinServer &server);

/// A window controller with transcript "t-1" selected and loaded, against a stand-in that answers
/// the summary, the AI outputs and translations at once (`serveReaderOutputs`).
class ReaderContentFixture : public WindowFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Starts the controller and opens "t-1" (its row changed by `changeRow` first, when given).
    void openFirstTranscript(const std::function<void(nlohmann::json &row)> &changeRow = {});
    /// The GET …/translate requests so far.
    QList<standin::RecordedRequest> translations() const;
    int requestsTo(const QByteArray &pattern) const { return int(server.requests("GET", pattern).size()); }
    /// Waits until no summary, AI output or translation is loading.
    bool settled();

    AccountViewState &state() { return controller->state(); }
    TranscriptListViewModel &list() { return controller->transcriptsModel(); }
    TranscriptViewSwitcher &switcher() { return controller->viewSwitcher(); }
    DisplayedTranscriptContent &content() { return controller->displayedContent(); }

    std::unique_ptr<AccountViewController> controller;
};

} // namespace quendel::test
