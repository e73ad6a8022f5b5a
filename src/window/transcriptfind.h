#pragma once

#include "api/models/transcriptutterance.h"

#include <QList>
#include <QString>
#include <functional>

namespace quendel {

class AccountViewState;

/// Find in the shown transcript, over the window state's find fields: opening it (back to the
/// plain transcript, searching at once), recomputing the matches, stepping through them with
/// wrap-around and closing it. Every step to a match is a new navigation request, so the reader
/// scrolls and flashes even when the passage is the same. Main thread.
class TranscriptFind {
public:
    /// What find needs of the window.
    struct Window {
        /// A detail of the selected transcript is present and not loading.
        std::function<bool()> hasLoadedDetail;
        /// The utterances matches index (blank ones included).
        std::function<QList<TranscriptUtterance>()> passageUtterances;
        /// Returns the reader to the untranslated plain transcript, speaker rows as they come.
        std::function<void()> showPlainTranscript;
    };

    /// `state` must outlive this.
    TranscriptFind(AccountViewState &state, Window window);

    /// Closes the bar when shown, else opens it.
    void toggleFindBar();
    /// Opens the bar on the plain transcript and searches; nothing without a loaded detail.
    void openFindBar();
    /// Hides the bar and empties the query, the speaker filter and the matches.
    void closeFindBar();
    /// Moves to the next (+1) or previous (-1) match, wrapping at either end.
    void moveFindMatch(int step);
    void clearFindSpeaker();
    /// The reader's "Show speaker statements": every utterance of `speaker`.
    void showSpeakerStatements(const QString &speaker);
    /// While the bar is shown: the matches afresh, the first one current and navigated to.
    void refreshFindMatches();

    /// The bar is visible: asked for and a detail loaded.
    bool isBarShown() const;
    /// "3 / 12" for the third of twelve matches, "0" without matches.
    QString counterText() const;

private:
    AccountViewState &m_state;
    Window m_window;
};

} // namespace quendel
