/*
 * Checks how a passage from the reader becomes a quoted question in the chat composer. The first
 * test calls the function that builds the prompt directly, with the edge cases of its line breaks.
 * The others go through the controller of an opened transcript, where asking replaces the
 * composer's text and shows a toast, or leaves both alone when chat is not permitted.
 */
#include "window/passagequestion.h"

#include "readertranscriptfixture.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"

#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

TEST(PassageQuestionPromptTest, QuotesEachLineUnderWhatTheUserTyped)
{
    struct Case {
        QString prompt;
        QString passage;
        QString expected;
    };
    // An empty line still gets its "> ", so the quote stays in one piece, and a final line break
    // gives one more empty quoted line. An empty prompt adds no blank lines in front, while a
    // prompt's own line break is kept before the two that are added.
    const QList<Case> cases{
        {QStringLiteral("Q"), QStringLiteral("a\n\nb"), QStringLiteral("Q\n\nAbout this passage:\n> a\n> \n> b\n\n")},
        {QString(), QStringLiteral("one line"), QStringLiteral("About this passage:\n> one line\n\n")},
        {QString(), QStringLiteral("ends\n"), QStringLiteral("About this passage:\n> ends\n> \n\n")},
        {QStringLiteral("What next?\n"), QStringLiteral("x"), QStringLiteral("What next?\n\n\nAbout this passage:\n> x\n\n")},
    };
    for (const Case &entry : cases)
        EXPECT_EQ(promptAskingAboutPassage(entry.prompt, entry.passage), entry.expected) << entry.passage.toStdString();
}

class PassageQuestionTest : public ReaderTranscriptFixture {};

TEST_F(PassageQuestionTest, AskingFillsTheComposerAndSaysSo)
{
    openWith(nlohmann::json::array({utteranceJson("Ann", "a", 0)}));
    controller->state().setTranscriptPrompt(QStringLiteral("Q"));
    controller->passageQuestion().askAboutPassage(QStringLiteral("a\n\nb"));
    EXPECT_EQ(controller->state().transcriptPrompt(), QStringLiteral("Q\n\nAbout this passage:\n> a\n> \n> b\n\n"));
    ASSERT_TRUE(controller->toasts().toast().has_value());
    EXPECT_EQ(controller->toasts().toast()->message, QStringLiteral("Passage added. Add your question below."));
    EXPECT_EQ(controller->toasts().toast()->kind, TranscriptToast::Kind::Neutral);
}

TEST_F(PassageQuestionTest, WithoutTheChatPermissionAskingDoesNothing)
{
    // The permission is changed before the transcript is opened, so the controller loads it
    // already without chat.
    ASSERT_TRUE(library->update("t-2", [](nlohmann::json &row) {
        row["effectivePermissions"] = {{"view", true}, {"chat", false}};
    }));
    openWith(nlohmann::json::array({utteranceJson("Ann", "a", 0)}));
    controller->state().setTranscriptPrompt(QStringLiteral("Q"));
    EXPECT_FALSE(controller->passageQuestion().canAsk());
    // Called although canAsk() is false: the method has to refuse by itself and not rely on its
    // caller having asked first.
    controller->passageQuestion().askAboutPassage(QStringLiteral("a"));
    EXPECT_EQ(controller->state().transcriptPrompt(), QStringLiteral("Q"));
    EXPECT_FALSE(controller->toasts().toast().has_value());
}

} // namespace
