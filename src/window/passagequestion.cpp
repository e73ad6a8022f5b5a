/*
 * Puts a passage into the chat prompt as a quoted block, then tells the reader and moves on to the
 * composer. The prompt lives in the window state, so text already typed there is extended, not
 * replaced.
 */
#include "window/passagequestion.h"

#include "core/localizedtext.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "window/accountviewstate.h"

#include <QStringList>

namespace quendel {

QString promptAskingAboutPassage(const QString &prompt, const QString &passage)
{
    QStringList lines = passage.split(u'\n');
    // Each line gets its own marker, blank ones included: "a", an empty line and "b" become "> a",
    // "> " and "> b".
    for (QString &line : lines)
        line.prepend(QStringLiteral("> "));
    const QString block = localizedText(QStringLiteral("transcript.selection.prompt"), QStringLiteral("About this passage:"))
        + u'\n' + lines.join(u'\n') + QStringLiteral("\n\n");
    // An existing prompt is set off by a blank line; the block's own trailing blank line leaves
    // room for the question.
    return prompt.isEmpty() ? block : prompt + QStringLiteral("\n\n") + block;
}

PassageQuestion::PassageQuestion(AccountViewState &state, TranscriptToastPresenter &toasts,
                                 std::function<bool()> canChat)
    : m_state(state)
    , m_toasts(toasts)
    , m_canChat(std::move(canChat))
{
}

void PassageQuestion::askAboutPassage(const QString &passage)
{
    // Without chat the prompt stays unchanged and no toast appears.
    if (!m_canChat())
        return;
    m_state.setTranscriptPrompt(promptAskingAboutPassage(m_state.transcriptPrompt(), passage));
    m_toasts.show(localizedText(QStringLiteral("transcript.selection.ready"),
                                QStringLiteral("Passage added. Add your question below.")),
                  TranscriptToast::Kind::Neutral);
    // The focus callback is optional and runs last, when the prompt already holds the passage.
    if (m_focusComposer)
        m_focusComposer();
}

} // namespace quendel
