// The Ask records read strictly (a missing, null or mistyped required field fails the whole
// reply), keys through the snake_case conversion, and the scope written without nulls.

#include "ask/engine/askapi.h"
#include "ask/engine/askstreampayload.h"
#include "api/json/jsonparser.h"

#include "smallstack.h"

#include <gtest/gtest.h>
#include <functional>
#include <nlohmann/json.hpp>

using namespace quendel;
using namespace quendel::ask;

namespace {

// Turns a decoding failure into an empty result so that a test can state success or failure as a
// value. Other exceptions are not caught and fail the test.
template <typename T>
std::optional<T> read(const char *text)
{
    try {
        return decodeJson<T>(QByteArray(text));
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

// The members of a citation without the surrounding braces, so that a test can append further
// members before closing the object. It holds the required fields and no optional ones.
const char *const citation = R"("number": 1, "transcript_uuid": "t", "workspace_uuid": "w", "title": "T",
                                 "excerpt": "E", "created_at": 1700000000.5)";

// One reply and whether it should be readable. `reads` is a `std::function` because some cases
// capture a text built in the test while others capture nothing.
struct ReadCase {
    const char *name;
    std::function<bool()> reads;
    bool expected;
};

TEST(AskRecordsTest, RequiredFieldsAndStrictTypesDecideWhetherAReplyReads)
{
    // The closing part ends, in order, the citation, its list, the message, the list of messages
    // and the conversation.
    const std::string withCitation = std::string(R"({"id": "c", "title": "T", "scope": {"type": "all"},
        "messages": [{"id": "m", "role": "assistant", "text": "", "status": "complete", "citations": [{)")
        + citation + "}]}]}";
    // The same conversation with `created_at` taken out of the citation. One missing field three
    // levels down must fail the whole conversation, not just drop that citation.
    const std::string withoutCreatedAt = R"({"id": "c", "title": "T", "scope": {"type": "all"},
        "messages": [{"id": "m", "role": "assistant", "text": "", "status": "complete", "citations": [{
        "number": 1, "transcript_uuid": "t", "workspace_uuid": "w", "title": "T", "excerpt": "E"}]}]})";
    // The cases come mostly in near pairs, where a small change in the reply turns the outcome. A
    // null counts as missing for a required field such as `title`, but is accepted for an optional
    // one such as `audio_url`. A required boolean has to be present, whatever its value: `deleted`
    // may be false but not absent. An optional field that is present must still be valid, so an
    // `audio_url` with a space in its scheme fails the page.
    const ReadCase cases[] = {
        {"a history page whose conversation has a null title",
         [] { return read<AskHistory>(R"({"items": [{"id": "c", "title": null, "scope": {"type": "all"}}]})").has_value(); },
         false},
        {"a history page of conversations without messages",
         [] { return read<AskHistory>(R"({"items": [{"id": "c", "title": "T", "scope": {"type": "all"}}]})").has_value(); },
         true},
        {"a conversation whose citation has its created_at",
         [&] { return read<AskConversation>(withCitation.c_str()).has_value(); }, true},
        {"a conversation whose citation lacks created_at",
         [&] { return read<AskConversation>(withoutCreatedAt.c_str()).has_value(); }, false},
        {"a conversation whose scope lacks its type",
         [] { return read<AskConversation>(R"({"id": "c", "title": "T", "scope": {}})").has_value(); }, false},
        {"1.5 in an integer field",
         [] { return read<AskHistory>(R"({"items": [], "next_offset": 1.5})").has_value(); }, false},
        {"a number given as a string",
         [] { return read<AskStreamPayload>(R"({"examined": "1"})").has_value(); }, false},
        {"an empty payload", [] { return read<AskStreamPayload>("{}").has_value(); }, true},
        {"a bootstrap with only available false", [] { return read<AskBootstrap>(R"({"available": false})").has_value(); }, true},
        {"a bootstrap without available", [] { return read<AskBootstrap>(R"({"workspaces": []})").has_value(); }, false},
        {"a bootstrap collection without its workspace",
         [] { return read<AskBootstrap>(R"({"available": true, "collections": [{"uuid": "c", "name": "C"}]})").has_value(); },
         false},
        {"a delete reply without deleted", [] { return read<AskAPI::Result>("{}").has_value(); }, false},
        {"a delete reply with deleted false", [] { return read<AskAPI::Result>(R"({"deleted": false})").has_value(); }, true},
        {"a source page with a null audio_url",
         [] { return read<AskSourceResponse>(R"({"title": "T", "items": [], "audio_url": null})").has_value(); }, true},
        {"a source page whose audio_url is no address",
         [] { return read<AskSourceResponse>(R"({"title": "T", "items": [], "audio_url": "ht tp://x"})").has_value(); },
         false},
    };
    for (const ReadCase &c : cases)
        EXPECT_EQ(c.reads(), c.expected) << c.name;
}

TEST(AskRecordsTest, OptionalFieldsStayAbsentAndKeysMatchInEitherCase)
{
    const std::string text = std::string("{") + citation + R"(, "start_ms": 90500, "speaker": null})";
    const auto found = read<AskCitation>(text.c_str());
    ASSERT_TRUE(found);
    // 90500 milliseconds become 90.5 seconds, so the fraction has to survive the division.
    EXPECT_EQ(found->startSeconds(), 90.5);
    // Fractions of a second in the timestamp are kept; reading it as an integer would give
    // 1700000000.
    EXPECT_EQ(found->createdAt, 1700000000.5);
    EXPECT_FALSE(found->speaker);

    const std::string withoutStart = std::string("{") + citation + R"(, "start_ms": null})";
    // A null start time leaves the field absent instead of setting it to 0, which would mean the
    // beginning of the recording.
    EXPECT_FALSE(read<AskCitation>(withoutStart.c_str())->startMs);

    // Each wire spelling of the one field, and one that fills nothing.
    const std::pair<const char *, std::optional<QString>> spellings[] = {
        {R"({"uuid": "t", "title": "T", "workspace_uuid": "w"})", QStringLiteral("w")},
        {R"({"uuid": "t", "title": "T", "workspaceUuid": "w"})", QStringLiteral("w")},
        {R"({"uuid": "t", "title": "T", "WORKSPACE_UUID": "w"})", QStringLiteral("w")},
        {R"({"uuid": "t", "title": "T", "WorkspaceUuid": "w"})", std::nullopt},
    };
    // The first three spellings fill `workspaceUuid`. The last one has a capital first letter and
    // no underscore, matches no field and is passed over; since the field is optional, the
    // transcript still reads, without a workspace.
    for (const auto &[json, expected] : spellings)
        EXPECT_EQ(decodeJson<AskBootstrap::Transcript>(QByteArray(json)).workspaceUuid, expected) << json;

    const auto payload = read<AskStreamPayload>("{}");
    // A single field that is present makes the whole expression true, so one check covers the
    // eight fields.
    EXPECT_FALSE(payload->text || payload->state || payload->messageId || payload->citations || payload->examined
                 || payload->total || payload->errorCode || payload->guardrail);

    const auto bootstrap = read<AskBootstrap>(R"({"available": false})");
    EXPECT_FALSE(bootstrap->available);
    // Absent lists stay absent and do not become empty ones, so a caller can tell "not sent" from
    // "sent with nothing in it".
    EXPECT_FALSE(bootstrap->workspaces || bootstrap->collections || bootstrap->transcripts || bootstrap->transcriptCount);

    // An empty string satisfies a required text field such as `status`; only a missing, null or
    // mistyped one fails.
    const auto message = read<AskMessage>(R"({"id": "m", "role": "user", "text": "", "status": "", "citations": null})");
    EXPECT_FALSE(message->citations);
    EXPECT_FALSE(read<AskSourceResponse>(R"({"title": "T", "items": [], "audio_url": null})")->audioUrl);
}

TEST(AskRecordsTest, ScopesWriteOnlyThePresentFieldsInSnakeCase)
{
    // Parses the written bytes again, so the comparison depends on keys and values but not on the
    // order in which the fields were written. A superfluous null would still show up as an extra
    // key.
    const auto written = [](const AskScope &scope) { return nlohmann::json::parse(scope.toJson().toBytes().toStdString()); };
    EXPECT_EQ(written(AskScope()), nlohmann::json({{"type", "all"}}));

    AskScope collection;
    collection.type = QStringLiteral("collection");
    collection.workspaceUuid = QStringLiteral("W");
    collection.collectionUuid = QStringLiteral("C");
    EXPECT_EQ(written(collection), nlohmann::json({{"type", "collection"}, {"workspace_uuid", "W"}, {"collection_uuid", "C"}}));

    AskScope range;
    // Zero is a valid date, so presence has to be decided by whether the optional holds a value.
    // Testing the number itself would drop `date_from`.
    range.dateFrom = 0;
    EXPECT_EQ(written(range), nlohmann::json({{"type", "all"}, {"date_from", 0}}));

    // A scope read back equals the one written; an absent collection differs from "".
    EXPECT_EQ(decodeJson<AskScope>(collection.toJson().toBytes()), collection);
    AskScope emptyCollection = collection;
    // The optional holds a value here, namely an empty text, whereas `reset` below leaves it
    // without one. Equality must keep the two apart, since the first is written as a field and the
    // second is not.
    emptyCollection.collectionUuid = QString();
    EXPECT_NE(emptyCollection, collection);
    AskScope noCollection = collection;
    noCollection.collectionUuid.reset();
    EXPECT_NE(noCollection, emptyCollection);
}

TEST(AskRecordsTest, EventsNestedAMillionLevelsDeepReadOnASmallStack)
{
    // Members an event can carry, nested deep where a record, a list of records or a text is read: a
    // value of the wrong type fails the event, a record's unknown members are passed over.
    const int depth = 1'000'000;
    // `open` and `close` are repeated `depth` times around `inner`. In the second case a citation
    // holds an unknown member and lacks its required fields, so it fails; the guardrail record has
    // no required field and reads. `reads` is the expected outcome.
    const struct {
        const char *member;
        const char *open;
        const char *inner;
        const char *close;
        bool reads;
    } cases[] = {
        {"citations", "[", "", "]", false},
        {"citations", R"([{"citations":)", "[]", "}]", false},
        {"guardrail", R"({"guardrail":)", "{}", "}", true},
        {"text", "[", "", "]", false},
    };
    // Outcomes are collected here and compared after the run, so the code on the small stack does
    // little more than decode.
    std::vector<bool> read;
    test::runOnSmallStack([&] {
        for (const auto &test : cases) {
            // With a depth of 2 the guardrail case would give
            // `{"guardrail":{"guardrail":{"guardrail":{}}}}`: the outer member, two repeated
            // levels and the inner `{}`. The text is well-formed JSON at whatever depth, so a
            // failure comes from the types and fields, not from unbalanced brackets.
            const QByteArray event = "{\"" + QByteArray(test.member) + "\":" + QByteArray(test.open).repeated(depth)
                + test.inner + QByteArray(test.close).repeated(depth) + '}';
            // Rejecting an event must end in a `DecodingError` as well, without using up the stack
            // on the way. Reading or skipping the levels by recursion would need a stack frame for
            // each of the million.
            try {
                decodeJson<AskStreamPayload>(event);
                read.push_back(true);
            } catch (const DecodingError &) {
                read.push_back(false);
            }
        }
    });
    // Guards the loop below, which uses the same index for both lists: with fewer outcomes than
    // cases the comparison would not cover them all.
    ASSERT_EQ(read.size(), std::size(cases));
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], cases[i].reads) << cases[i].member << " " << cases[i].open;
}

} // namespace
