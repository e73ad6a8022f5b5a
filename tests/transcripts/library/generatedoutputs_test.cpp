// Translations and AI outputs of the selected transcript: which answers count, the utterances of a
// translation, and the one slot that all four AI outputs share.

#include "libraryfixture.h"
#include "scriptedjob.h"

using namespace quendel;
using namespace quendel::test;
using standin::Reply;

namespace {

using namespace std::chrono_literals;

// Starts each test with transcript t-1 selected and settled, and an empty request list, so that
// request counts cover just what the test itself causes.
class GeneratedOutputsTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        serveLibrary({{2}, {1}});
        selectAndSettle(Row{1});
        server.clearRequests();
    }

    void translateTo(std::optional<TranscriptTranslationType> type, const json &answer)
    {
        // The answer is good for one request, so each call brings its own. The wait ends when the
        // loading flag drops, whether the translation was accepted or not.
        server.once("GET", "/v1/transcript/t-1/translate", Reply::json(200, answer));
        model->translate(QStringLiteral("t-1"), QStringLiteral("de"), type);
        EXPECT_TRUE(waitUntil([&] { return !model->isTranslationLoading(); }, 5s));
    }
    std::optional<QString> banner() const { return model->detailBannerMessage(); }
};

TEST_F(GeneratedOutputsTest, TranslationAnswersThatAreAcceptedOrNot)
{
    struct Case {
        const char *name;
        std::optional<TranscriptTranslationType> type;
        json answer;
        // No value means the answer must be refused, and the loop then expects the banner as well.
        std::optional<QString> text;
    };
    // An answer without a code is accepted, and its text is trimmed, so " Hallo " gives "Hallo".
    // Blank texts count as no text, a first answer of 202 is refused even with a text, and 201
    // needs a job to follow.
    const Case cases[] = {
        {"no code, formatted text", TranscriptTranslationType::Formatted, {{"formatted_text", " Hallo "}},
         QStringLiteral("Hallo")},
        {"code 200, three blank texts", std::nullopt,
         {{"code", 200}, {"text", " "}, {"formatted_text", ""}, {"utterances", "  "}}, std::nullopt},
        {"code 202 first", std::nullopt, {{"code", 202}, {"text", "Hallo"}}, std::nullopt},
        {"code 201 without a job", std::nullopt, {{"code", 201}, {"text", ""}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the banner left by the case before, which would otherwise be taken for this
        // one's.
        model->showDetailBanner(QString());
        translateTo(c.type, c.answer);
        EXPECT_EQ(model->translationText(), c.text);
        // An unset banner and an empty one are treated alike here, since showDetailBanner() was
        // given an empty string.
        EXPECT_EQ(banner().value_or(QString()),
                  c.text ? QString() : QStringLiteral("Unable to load translation."));
        EXPECT_TRUE(model->translationUtterances().isEmpty());
    }
    EXPECT_EQ(server.requests("GET", "/v1/transcript/t-1/translate").last().queryValue(QStringLiteral("language")),
              QStringLiteral("de"));
}

TEST_F(GeneratedOutputsTest, UtterancesTranslationIsReadFromTheJsonText)
{
    const json raw = json::array({{{"speaker", "A"}, {"text", "Hallo"}}, {{"speaker", "B"}, {"text", "Tschüss"}}});
    // dump() sends the utterances as a string that holds JSON, not as an array. The model parses
    // it and also builds the plain text from it, one "Speaker" paragraph per entry with a blank
    // line between.
    translateTo(TranscriptTranslationType::Utterances, {{"code", 200}, {"utterances", raw.dump()}});
    ASSERT_EQ(model->translationUtterances().size(), 2);
    EXPECT_EQ(model->translationUtterances()[1].text, QStringLiteral("Tschüss"));
    EXPECT_EQ(model->translationText(), QStringLiteral("Speaker A: Hallo\n\nSpeaker B: Tschüss"));
    EXPECT_EQ(server.requests("GET", "/v1/transcript/t-1/translate").last().queryValue(QStringLiteral("type")),
              QStringLiteral("utterances"));

    // Formatted: utterances in the answer do not fill the list.
    translateTo(TranscriptTranslationType::Formatted, {{"code", 200}, {"formatted_text", "F"}, {"utterances", raw}});
    EXPECT_TRUE(model->translationUtterances().isEmpty());
    EXPECT_EQ(model->translationText(), QStringLiteral("F"));
}

TEST_F(GeneratedOutputsTest, TranslationJobIsPolledAndClearingStopsIt)
{
    // The job gives two answers in turn: still running, then done. The first carries a text on
    // purpose, to show that the code decides and not the text.
    scriptJob(server, "tj", {{200, {{"code", 202}, {"text", "not yet"}}}, {200, {{"code", 200}, {"text", "Fertig"}}}});
    server.once("GET", "/v1/transcript/t-1/translate", Reply::json(200, {{"code", 201}, {"job_id", "tj"}}));
    model->translate(QStringLiteral("t-1"), QStringLiteral("de"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", "/v1/job/tj") == 1; }, 5s));
    // The first answer has to be handled and the wait for the next poll begun before the clock
    // moves, or the advance of one second would come too early.
    processEventsFor(50ms);
    EXPECT_TRUE(model->isTranslationLoading()) << "202 with a text is still running";
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return !model->isTranslationLoading(); }, 5s));
    EXPECT_EQ(model->translationText(), QStringLiteral("Fertig"));

    scriptJob(server, "tk", stillRunning(1));
    server.once("GET", "/v1/transcript/t-1/translate", Reply::json(200, {{"code", 201}, {"job_id", "tk"}}));
    model->translate(QStringLiteral("t-1"), QStringLiteral("fr"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", "/v1/job/tk") == 1; }, 5s));
    model->clearTranslation();
    // Polls come a second apart, so ten seconds would bring more requests if the job were still
    // followed.
    clock.advance(10s);
    processEventsFor(100ms);
    EXPECT_EQ(requestCount("GET", "/v1/job/tk"), 1);
    EXPECT_FALSE(model->isTranslationLoading());
    EXPECT_EQ(model->translationText(), std::nullopt);
    // Clearing is not a failure, so unlike a refused answer it leaves no banner.
    EXPECT_EQ(banner(), std::nullopt);
}

TEST_F(GeneratedOutputsTest, AIOutputsShareOneSlot)
{
    // An empty job id is treated like a missing one: there is nothing to poll, so the answer is
    // invalid.
    server.on("GET", "/v1/transcript/t-1/follow_up", Reply::json(200, {{"code", 201}, {"job_id", ""}}));
    model->runAIAction(QStringLiteral("t-1"), TranscriptAIAction::FollowUp);
    ASSERT_TRUE(waitUntil([&] { return !model->isActionLoading(); }, 5s));
    EXPECT_EQ(banner(), QStringLiteral("Unable to load follow up."));
    EXPECT_EQ(log.linesContaining(QStringLiteral("AI action follow_up response invalid. code=201.")).size(), 1);

    // Asking for the outline while the notes' job is polled stops the notes.
    scriptJob(server, "notes-job", stillRunning(1));
    server.on("GET", "/v1/transcript/t-1/notes", Reply::json(200, {{"code", 201}, {"job_id", "notes-job"}}));
    server.on("GET", "/v1/transcript/t-1/outline", Reply::json(200, {{"code", 200}, {"text", "# Outline\n"}}));
    model->runAIAction(QStringLiteral("t-1"), TranscriptAIAction::Notes);
    // The notes must have reached their polling stage, so that the outline really interrupts a job
    // and not just the first request.
    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", "/v1/job/notes-job") == 1; }, 5s));
    model->runAIAction(QStringLiteral("t-1"), TranscriptAIAction::Outline);
    ASSERT_TRUE(waitUntil([&] { return !model->isActionLoading(); }, 5s));
    clock.advance(10s);
    processEventsFor(100ms);
    // The count stays at the one poll made before the outline took the slot.
    EXPECT_EQ(requestCount("GET", "/v1/job/notes-job"), 1);
    // The text is trimmed, so the newline at the end of the answer is gone.
    EXPECT_EQ(model->actionText(), QStringLiteral("# Outline"));
}

TEST_F(GeneratedOutputsTest, AIOutputJobGivesItsTextAndARefusalSendsNothing)
{
    scriptJob(server, "items", {{200, {{"code", 202}}}, {200, {{"code", 200}, {"text", "- one\n- two"}}}});
    // The job id is spelled jobId here and job_id in the other tests; both are read.
    server.on("GET", "/v1/transcript/t-1/action_items", Reply::json(200, {{"code", 201}, {"jobId", "items"}}));
    model->runAIAction(QStringLiteral("t-1"), TranscriptAIAction::ActionItems);
    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", "/v1/job/items") == 1; }, 5s));
    processEventsFor(50ms);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return !model->isActionLoading(); }, 5s));
    EXPECT_EQ(model->actionText(), QStringLiteral("- one\n- two"));

    json detail = rowJson(Row{1});
    // The permissions come with the transcript's detail, so the row is selected again to load
    // them. Requests are cleared after that, as the selection sends some of its own.
    detail["effectivePermissions"] = {{"summarize", false}, {"translate", false}};
    server.once("GET", "/v1/transcript/t-1", Reply::json(200, {{"transcript", detail}}));
    selectAndSettle(Row{1});
    server.clearRequests();
    model->runAIAction(QStringLiteral("t-1"), TranscriptAIAction::Notes);
    // The banner is checked without a wait because the refusal happens within the call.
    EXPECT_EQ(banner(), QStringLiteral("Your workspace role cannot run AI actions for this transcript."));
    model->translate(QStringLiteral("t-1"), QStringLiteral("de"), std::nullopt);
    EXPECT_EQ(banner(), QStringLiteral("Your workspace role cannot translate this transcript."));
    // A request sent in spite of the refusal would get time to arrive here, before the list is
    // checked for being empty.
    processEventsFor(100ms);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
