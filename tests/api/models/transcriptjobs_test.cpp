/*
 * Covers the replies to jobs started on a transcript (summary, translation, other actions, speaker
 * renaming) and the fixed words that name AI actions, translation types and export destinations.
 * Tables of literal JSON go through decodeReply, and decodingFailure returns "<decoded>" where
 * nothing failed. The replies differ in strictness, so several tests put the same member through
 * more than one type. For translations the tests go on to the text built from the decoded members,
 * where the requested type decides which source comes first.
 */
#include "api/models/speakerrenameresponse.h"
#include "api/models/summaryresponse.h"
#include "api/models/transcriptactionresponse.h"
#include "api/models/transcriptaiaction.h"
#include "api/models/transcriptexportdestination.h"
#include "api/models/transcripttranslationtype.h"
#include "api/models/translationresponse.h"
#include "modeltestsupport.h"

#include <gtest/gtest.h>

using namespace quendel;
using quendel::test::decodeReply;
using quendel::test::decodingFailure;

namespace {

TEST(TranscriptJobs, JobIdReading)
{
    // A numeric id becomes text with its fraction cut off, so 12.9 gives "12". 1e30 does not fit a
    // 64-bit integer and gives no id, as do true and an object; none of these fails the reply. An
    // empty string still counts as an id that was sent. job_id and jobId are read, jobID is not.
    const struct {
        const char *json;
        std::optional<QString> jobId;
    } cases[] = {
        {R"({"code": 201, "job_id": 977})", QStringLiteral("977")},
        {R"({"code": 201, "jobId": 977})", QStringLiteral("977")},
        {R"({"job_id": "j-1"})", QStringLiteral("j-1")},
        {R"({"job_id": 12.9})", QStringLiteral("12")},
        {R"({"job_id": -3})", QStringLiteral("-3")},
        {R"({"job_id": ""})", QString()},
        {R"({"job_id": true})", std::nullopt},
        {R"({"job_id": 1e30})", std::nullopt},
        {R"({"job_id": {}})", std::nullopt},
        {R"({"jobID": 5})", std::nullopt},
    };
    // Every row goes through all three reply types, so a change to how one of them reads the id
    // must hold for the others too.
    for (const auto &testCase : cases) {
        EXPECT_EQ(decodeReply<SummaryResponse>(testCase.json).jobId, testCase.jobId) << testCase.json;
        EXPECT_EQ(decodeReply<TranslationResponse>(testCase.json).jobId, testCase.jobId) << testCase.json;
        EXPECT_EQ(decodeReply<TranscriptActionResponse>(testCase.json).jobId, testCase.jobId) << testCase.json;
    }
    EXPECT_EQ(decodeReply<SummaryResponse>(R"({"code": 201, "job_id": 977})").code, 201);
}

TEST(TranscriptJobs, StrictAndLenientTexts)
{
    EXPECT_NE(decodingFailure<SummaryResponse>(R"({"text": 1})"), QStringLiteral("<decoded>"));
    EXPECT_NE(decodingFailure<TranscriptActionResponse>(R"({"text": 1})"), QStringLiteral("<decoded>"));
    // Only the translation reply turns a number into text; the two types above reject the same
    // member.
    EXPECT_EQ(decodeReply<TranslationResponse>(R"({"text": 42})").text, QStringLiteral("42"));
    EXPECT_FALSE(decodeReply<SummaryResponse>(R"({"transcript": null})").transcript.has_value());
    // Null means no transcript, but an empty object is decoded as one and fails for want of an id.
    EXPECT_EQ(decodingFailure<SummaryResponse>(R"({"transcript": {}})"), QStringLiteral("Expected String or numeric value"));
    EXPECT_EQ(decodeReply<SummaryResponse>(R"({"transcript": {"id": 4, "summary": "S"}})").transcript->summary,
              QStringLiteral("S"));
}

TEST(SpeakerRenameResponse, RequiresAnIntegerCode)
{
    // The code is mandatory here, unlike in the replies above, which decode from a job_id alone.
    const auto response = decodeReply<SpeakerRenameResponse>(R"({"code": 201, "job_id": "j", "status": "queued"})");
    EXPECT_EQ(response.code, 201);
    EXPECT_EQ(response.jobId, QStringLiteral("j"));
    EXPECT_EQ(response.status, QStringLiteral("queued"));
    // Nothing is converted in this reply: the code "200" as a string fails, and so does a numeric
    // job_id, which the other job replies would turn into text.
    for (const char *json : {R"({"job_id": "j", "status": "completed"})", R"({"code": "200"})",
                             R"({"code": 201, "job_id": 5})", R"({"code": null})"})
        EXPECT_NE(decodingFailure<SpeakerRenameResponse>(json), QStringLiteral("<decoded>")) << json;

    // Both the status and the number handed in count. The same failed reply gives true for 500 and
    // false for 502, and a running job gives false even for 500.
    const auto failed = decodeReply<SpeakerRenameResponse>(R"({"code": 500, "status": "failed"})");
    EXPECT_TRUE(failed.isFailedJob(500));
    EXPECT_FALSE(failed.isFailedJob(502));
    EXPECT_FALSE(decodeReply<SpeakerRenameResponse>(R"({"code": 500, "status": "running"})").isFailedJob(500));
}

TEST(TranslationResponse, UtteranceText)
{
    // Entries are joined by a blank line, and those with blank text are left out, as Bob's is. A
    // name without "speaker" in it gets the prefix, so Alice becomes "Speaker Alice" and 3 becomes
    // "Speaker 3"; "SPEAKER_01" and "Loudspeaker" stay as they are. An empty speaker leaves the
    // bare text. A string is tried as a JSON list first and otherwise used as trimmed plain text,
    // and a blank one gives nothing.
    const struct {
        const char *json;
        std::optional<QString> utteranceText;
    } cases[] = {
        {R"({"utterances": [{"speaker": "Speaker 2", "text": "Hi"}, {"speaker": "Alice", "text": "Yes"},
                            {"speaker": "", "text": "Bye"}, {"speaker": "Bob", "text": "  "}]})",
         QStringLiteral("Speaker 2: Hi\n\nSpeaker Alice: Yes\n\nBye")},
        {R"({"utterances": [{"speaker": "SPEAKER_01", "text": "a"}, {"speaker": 3, "text": "b"},
                            {"speaker": "Loudspeaker", "text": "c"}]})",
         QStringLiteral("SPEAKER_01: a\n\nSpeaker 3: b\n\nLoudspeaker: c")},
        {R"({"utterances": "[{\"speaker\": \"1\", \"text\": \" Hallo \"}]"})", QStringLiteral("Speaker 1: Hallo")},
        {R"({"utterances": "  plain translated text \n"})", QStringLiteral("plain translated text")},
        {R"({"utterances": "   "})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(decodeReply<TranslationResponse>(testCase.json).utteranceText(), testCase.utteranceText)
            << testCase.json;

    // Utterances sent as a string are kept unparsed in utterancesRaw while the list stays empty;
    // utteranceText() still reads them, as the third row above shows.
    const auto quoted = decodeReply<TranslationResponse>(R"({"utterances": "[{\"speaker\": \"1\", \"text\": \"x\"}]"})");
    EXPECT_TRUE(quoted.utterances.isEmpty());
    EXPECT_EQ(quoted.utterancesRaw, QStringLiteral(R"([{"speaker": "1", "text": "x"}])"));
    // One element that is no object discards the whole list, including the good entry before it,
    // but does not fail the reply.
    const auto mixed = decodeReply<TranslationResponse>(R"({"utterances": [{"speaker": "A"}, 1]})");
    EXPECT_TRUE(mixed.utterances.isEmpty());
    EXPECT_FALSE(mixed.utterancesRaw.has_value());
}

TEST(TranslationResponse, DisplayTextByRequestedType)
{
    using Type = std::optional<TranscriptTranslationType>;
    // Utterances come first only when that type is requested; for Formatted or no type,
    // formatted_text goes ahead of them. A blank formatted_text is passed over, so "  " with " T "
    // gives the trimmed "T". With no type and only utterances the text is built from those, and
    // with nothing to show the result is empty.
    const struct {
        const char *json;
        Type type;
        std::optional<QString> displayText;
    } cases[] = {
        {R"({"formatted_text": "  ", "text": " T "})", TranscriptTranslationType::Utterances, QStringLiteral("T")},
        {R"({"formatted_text": "  ", "text": " T "})", TranscriptTranslationType::Formatted, QStringLiteral("T")},
        {R"({"formatted_text": "F", "text": "T"})", TranscriptTranslationType::Utterances, QStringLiteral("F")},
        {R"({"formatted_text": "F", "text": "T"})", std::nullopt, QStringLiteral("F")},
        {R"({"formatted_text": "F", "utterances": [{"speaker": "A", "text": "u"}]})",
         TranscriptTranslationType::Utterances, QStringLiteral("Speaker A: u")},
        {R"({"formatted_text": "F", "utterances": [{"speaker": "A", "text": "u"}]})",
         TranscriptTranslationType::Formatted, QStringLiteral("F")},
        {R"({"utterances": [{"speaker": "A", "text": "u"}]})", std::nullopt, QStringLiteral("Speaker A: u")},
        {R"({})", std::nullopt, std::nullopt},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(decodeReply<TranslationResponse>(testCase.json).displayText(testCase.type), testCase.displayText)
            << testCase.json;
}

TEST(TranscriptOutputKinds, RawValues)
{
    EXPECT_EQ(transcriptAIActionFromRawValue(QStringLiteral("follow_up")), TranscriptAIAction::FollowUp);
    // Raw values match exactly: the camelCase form that reply keys may use is not accepted for
    // values.
    EXPECT_EQ(transcriptAIActionFromRawValue(QStringLiteral("followUp")), std::nullopt);
    // The lists are compared in order, so this pins the sequence of the actions as well as their
    // spelling. Adding an action means extending the expected list.
    QStringList actionRawValues;
    for (const TranscriptAIAction action : allTranscriptAIActions())
        actionRawValues.append(transcriptAIActionRawValue(action));
    EXPECT_EQ(actionRawValues, (QStringList{QStringLiteral("notes"), QStringLiteral("follow_up"),
                                            QStringLiteral("outline"), QStringLiteral("action_items")}));

    const JsonDocument goodJson = parseJson(R"("follow_up")");
    EXPECT_EQ(transcriptAIActionFromJson(JsonValue(goodJson)), TranscriptAIAction::FollowUp);
    const JsonDocument badJson = parseJson(R"("followUp")");
    // An unknown word throws when it comes from JSON, whereas the raw value lookup above returns
    // an empty optional for the same word.
    EXPECT_THROW(transcriptAIActionFromJson(JsonValue(badJson)), DecodingError);

    EXPECT_EQ(transcriptTranslationTypeFromRawValue(QStringLiteral("Formatted")), std::nullopt);
    EXPECT_EQ(transcriptTranslationTypeFromRawValue(QStringLiteral("utterances")), TranscriptTranslationType::Utterances);

    QStringList titles;
    // Joining raw value and title into one string pins each pair, so two swapped titles would be
    // noticed.
    for (const TranscriptExportDestination destination : allTranscriptExportDestinations())
        titles.append(transcriptExportDestinationRawValue(destination) + u'=' +
                      transcriptExportDestinationTitle(destination));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("google_docs=Google Docs"), QStringLiteral("notion=Notion"),
                                   QStringLiteral("docx=Word (.docx)"), QStringLiteral("pdf=PDF"),
                                   QStringLiteral("markdown=Markdown"), QStringLiteral("email=Email")}));
    const JsonDocument destination = parseJson(R"("dropbox")");
    EXPECT_THROW(transcriptExportDestinationFromJson(JsonValue(destination)), DecodingError);
}

} // namespace
