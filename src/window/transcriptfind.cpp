#include "window/transcriptfind.h"

#include "core/localizedtext.h"
#include "transcripts/reader/transcriptpassagesearch.h"
#include "window/accountviewstate.h"

namespace quendel {

TranscriptFind::TranscriptFind(AccountViewState &state, Window window)
    : m_state(state)
    , m_window(std::move(window))
{
}

void TranscriptFind::toggleFindBar()
{
    if (m_state.isFindPresented())
        closeFindBar();
    else
        openFindBar();
}

void TranscriptFind::openFindBar()
{
    if (!m_window.hasLoadedDetail())
        return;
    // Find always searches the untranslated transcript.
    m_window.showPlainTranscript();
    m_state.setFindPresented(true);
    m_state.setFindFocused(true);
    refreshFindMatches();
}

void TranscriptFind::closeFindBar()
{
    // The match index stays (the next refresh resets it); the navigation to the current match goes,
    // so nothing later scrolls back to it or draws its highlight.
    m_state.setFindPresented(false);
    m_state.setFindQuery({});
    m_state.setFindSpeaker(std::nullopt);
    m_state.setFindMatches({});
    m_state.setPassageNavigation(std::nullopt);
}

void TranscriptFind::moveFindMatch(int step)
{
    const QList<TranscriptPassage> &matches = m_state.findMatches();
    if (matches.isEmpty())
        return;
    const int count = int(matches.size());
    const int index = ((m_state.findMatchIndex() + step) % count + count) % count;
    m_state.setFindMatchIndex(index);
    m_state.setPassageNavigation(TranscriptNavigationRequest::to(matches[index]));
}

void TranscriptFind::clearFindSpeaker()
{
    m_state.setFindSpeaker(std::nullopt);
}

void TranscriptFind::showSpeakerStatements(const QString &speaker)
{
    m_state.setFindSpeaker(speaker);
    m_state.setFindPresented(true);
    refreshFindMatches();
}

void TranscriptFind::refreshFindMatches()
{
    if (!m_state.isFindPresented())
        return;
    const QList<TranscriptPassage> matches =
        findTranscriptPassages(m_window.passageUtterances(), m_state.findQuery(), m_state.findSpeaker());
    m_state.setFindMatches(matches);
    m_state.setFindMatchIndex(0);
    if (!matches.isEmpty())
        m_state.setPassageNavigation(TranscriptNavigationRequest::to(matches.first()));
}

bool TranscriptFind::isBarShown() const
{
    return m_state.isFindPresented() && m_window.hasLoadedDetail();
}

QString TranscriptFind::counterText() const
{
    const QList<TranscriptPassage> &matches = m_state.findMatches();
    if (matches.isEmpty())
        return QStringLiteral("0");
    return localizedText(QStringLiteral("%lld / %lld"), QStringLiteral("%lld / %lld"),
                         {QString::number(m_state.findMatchIndex() + 1), QString::number(matches.size())});
}

} // namespace quendel
