// The transcript detail reply read under the forward cursor against the same reply read through the parsed
// document: equal records wherever the cursor decides, the document's very errors wherever it does not.

#include "api/json/json.h"
#include "api/models/transcriptdetailresponse.h"

#include "smallstack.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quendel {
namespace {

// Gives the reference result: the whole reply is parsed first and then decoded from its root
// object. The tests take their expected record or error from here, so a change in this path moves
// the expectation along with it.
TranscriptDetailResponse decodedThroughDocument(const QByteArray &bytes)
{
    const JsonDocument document = parseJson(bytes);
    return TranscriptDetailResponse::decode(JsonObject(JsonValue(document)));
}

// The cursor's record, or nothing where it leaves the reply to the document.
std::optional<TranscriptDetailResponse> decodedUnderCursor(const QByteArray &bytes)
{
    // The callback may have stored a record before the rest of the reply turns out to be
    // unreadable. That record is dropped when readWithCursor returns false, so only a reply the
    // cursor accepted to its end counts as decided.
    std::optional<TranscriptDetailResponse> response;
    if (!readWithCursor(bytes, KeyDecoding::FromSnakeCase,
                        [&](JsonCursorValue &root) { response = TranscriptDetailResponse::decode(root); }))
        return std::nullopt;
    return response;
}

void expectSameRecords(const TranscriptDetailResponse &actual, const TranscriptDetailResponse &expected)
{
    EXPECT_EQ(actual.code, expected.code);
    // Stops before the dereferences below when only one side has a transcript. ASSERT leaves just
    // this helper, so the calling loop goes on to its next reply. Past this line both sides agree,
    // and testing one of them for a transcript is enough.
    ASSERT_EQ(actual.transcript.has_value(), expected.transcript.has_value());
    if (!actual.transcript)
        return;
    EXPECT_EQ(*actual.transcript, *expected.transcript);
    // Equality leaves out the utterances decoded with the record.
    EXPECT_EQ(actual.transcript->utterances(), expected.transcript->utterances());
    EXPECT_EQ(actual.transcript->utterancesRaw, expected.transcript->utterancesRaw);
}

// One reply that must decode, with a label for the failure trace and a statement of who has to
// decode it.
struct Reply {
    const char *what;
    const char *json;
    // Checked in both directions: a row marked true fails if the cursor starts giving up on it,
    // even though decodeJson would still return the right record.
    bool cursorDecides;
};

// Replies that decode. Where the cursor decides it must give the document's record; where it gives up,
// decodeJson still gives that record.
const Reply decodingReplies[] = {
    {"everyday reply in the order sent", R"({"code": 200, "transcript": {"id": 4711, "uuid": "b1f2", "headline": "All hands",
        "created_at": "2024-05-01T09:30:00Z", "starred": true, "duration": "3600", "formatted_text": "Long text",
        "utterances": [{"speaker": "Ana", "text": "Hello", "start": 0, "end": 1800},
                       {"speaker": "Bo", "text": "Hi", "start": 2000, "end": 3000}]}})",
     true},
    {"members in another order", R"({"transcript": {"utterances": [{"end": 5, "start": 1, "text": "t", "speaker": "s"}],
        "duration": 12.7, "headline": "H", "id": "abc", "created_at": 1714555800000, "starred": "TRUE"}, "code": "201"})",
     true},
    {"camelCase and snake_case spellings", R"({"transcript": {"id": 1, "createdAt": 1.7e9, "formattedText": "  ",
        "text": "plain", "file_id": 99, "sharing_source": "shared_collection", "workspaceType": "organization"}})",
     true},
    {"unknown members with nested containers and brackets in strings", R"({"meta": {"a": [1, {"b": "}]"}], "c": "\"]"},
        "transcript": {"id": 2, "extra": [[], {}, [{"x": null}]], "headline": "kept", "more": {"deep": [true, false]}}})",
     true},
    {"escapes in strings and keys", R"({"transcript": {"id": "\u0031\"x\"", "head\u006cine": "Caf\u00e9 \\ \n \ud83d\ude00",
        "utterances": [{"speaker": "\u00c5sa", "text": "a\"b"}]}})",
     true},
    {"numbers at the limits", R"({"code": 9223372036854775807, "transcript": {"id": -9223372036854775808,
        "duration": 9223372036854775808, "created_at": 10000000000, "starred": -0.0,
        "utterances": [{"start": -0, "end": 12.0}, {"start": 1e3, "end": -42.9}, {"start": "+42", "end": "042"},
                       {"start": 1e19, "end": "4e1"}, {"speaker": 17, "text": 2.5}]}})",
     true},
    {"utterances as JSON text", R"({"transcript": {"id": 3, "utterances": "[{\"speaker\": \"A\", \"text\": \"t\"}]"}})",
     true},
    {"utterances with an element that is no object", R"({"transcript": {"id": 3, "utterances": [{"text": "a"}, 5]}})",
     false},
    {"wrongly typed tolerant members", R"({"transcript": {"id": 4, "words": 5, "utterances": {"a": 1}, "file_id": [1]}})",
     true},
    {"collections, access facts and chat left to the document",
     R"({"collection": {"uuid": "top"}, "transcript": {"id": 5, "collections": [{"uuid": "c1"}, {"uuid": "c2"}],
        "created_by_user_uuid": "3f2a9c7e-aaaa", "effective_permissions": {"edit": false},
        "chat": [{"role": "user", "content": "hi"}]}})",
     true},
    {"the top-level collection folded in", R"({"transcript": {"id": 6}, "collection": {"uuid": "top"}})", true},
    {"a key sent twice", R"({"transcript": {"id": 7, "headline": "first", "headline": "second"}})", false},
    {"one key in both spellings", R"({"transcript": {"id": 8, "created_at": 1, "createdAt": 2}})", false},
    {"an integer beyond 64 bits", R"({"transcript": {"id": 9, "duration": 18446744073709551616}})", false},
    {"no transcript", R"({"code": 404, "transcript": null})", true},
    {"a byte order mark", "\xEF\xBB\xBF{\"transcript\": {\"id\": 10}}", true},
};

TEST(TranscriptDetailUnderCursor, DecodesAsTheDocumentDoes)
{
    for (const Reply &reply : decodingReplies) {
        SCOPED_TRACE(reply.what);
        // Copies up to the terminating NUL, so a row cannot contain a zero byte. The byte order
        // mark row is an ordinary literal, not a raw one, because its \x escapes have to become
        // real bytes.
        const QByteArray bytes(reply.json);
        const TranscriptDetailResponse expected = decodedThroughDocument(bytes);
        const auto underCursor = decodedUnderCursor(bytes);
        // The cursor has to give up on a repeated key, on one key in both spellings, on an
        // utterance that is no object and on an integer beyond 64 bits. 18446744073709551616 is
        // 2^64, one more than an unsigned 64-bit integer holds, whereas 9223372036854775808 (2^63)
        // is still decided by the cursor.
        EXPECT_EQ(underCursor.has_value(), reply.cursorDecides);
        if (underCursor)
            expectSameRecords(*underCursor, expected);
        // Runs for every row, whoever decides it. For the rows the cursor leaves alone, this is
        // the check that the fallback yields the document's record.
        expectSameRecords(decodeJson<TranscriptDetailResponse>(bytes), expected);
    }
}

// The error of the document readers: coding path and description, or the plain detail.
std::string failureOf(const std::function<void()> &decode)
{
    // Turns the outcome into one comparable string. A JsonDecodingError gives its path and
    // description, as in "transcript.id | Expected String or numeric value"; text that is not JSON
    // has an empty path and so begins with " | ". Its handler stands first so that the path is
    // kept. Other exception types pass through and fail the test.
    try {
        decode();
    } catch (const JsonDecodingError &error) {
        return (error.codingPath() + QStringLiteral(" | ") + error.debugDescription()).toStdString();
    } catch (const DecodingError &error) {
        return error.detail().toStdString();
    }
    // Success gets a text of its own, so a reply that decodes on one path and fails on the other
    // shows up as an ordinary mismatch.
    return "<decoded>";
}

TEST(TranscriptDetailUnderCursor, FailsWithTheDocumentsErrors)
{
    // The first rows are valid JSON of the wrong shape, the later ones are not JSON at all. In
    // many of the latter the transcript is complete before the mistake comes, as in
    // `{"transcript": {"id": 1}} x`, so the cursor must not settle on a record before it has
    // checked the reply to its last byte.
    const char *const failingReplies[] = {
        R"({"transcript": {"uuid": "no id"}})",
        R"({"transcript": {"id": true}})",
        R"({"transcript": {"id": 1, "uuid": 5}})",
        R"({"transcript": {"id": 1, "formatted_text": "", "text": []}})",
        R"({"transcript": {"id": 1, "collections": [5]}})",
        R"({"transcript": {"id": 1, "effective_permissions": "all"}})",
        R"({"transcript": 5})",
        R"([{"transcript": {"id": 1}}])",
        // Not JSON: in a member nobody reads, after the root, or cut short.
        R"({"transcript": {"id": 1}, "extra": [tru]})",
        R"({"transcript": {"id": 1}, "extra": {"a" 1}})",
        R"({"transcript": {"id": 1}, "extra": nul})",
        R"({"transcript": {"id": 1}, "extra": "\x"})",
        R"({"transcript": {"id": 1}} x)",
        R"({"transcript": {"id": 1}}})",
        // Not JSON where the cursor keeps a member for the document, passes one over or reads one.
        R"({"transcript":{"id":"7","role":"x":}}})",
        R"({"transcript":{"id":"7","chat":"x":}}})",
        R"({"transcript":{"id":"7","chat":null:}}})",
        R"({"transcript":{"id":"7","role":"x":"y"}})",
        R"({"transcript":{"id":"7","chat":5:6}})",
        R"({"collection":null:1,"transcript":{"id":1}})",
        R"({"transcript":{"id":"7","headline":"x":}}})",
        R"({"transcript":{"id":"7","chat":[1:2]}})",
        R"({"transcript":{"id":"7","extra":[1:2]}})",
        R"({"transcript":{"id":1,,"x":2}})",
        R"({"transcript":{"id" 1}})",
        // Surplus or missing braces, trailing garbage, cut short.
        R"({"transcript":{"id":1,"extra":{}}}}})",
        R"({"transcript":{"id":1,"chat":[]}}]})",
        R"({"transcript":{"id":1}},)",
        R"({"transcript":{"id":1}} {})",
        R"({"transcript":{"id":1}}garbage)",
        R"({"transcript":{"id":1,"chat":[)",
        R"({"transcript":{"id":1,"extra":{"a":[}})",
        R"({"transcript":{"id":1})",
    };
    for (const char *json : failingReplies) {
        SCOPED_TRACE(json);
        const QByteArray bytes(json);
        const std::string expected = failureOf([&] { decodedThroughDocument(bytes); });
        // Makes sure the row really fails in the reference. Without this, two successful decodings
        // would compare equal below and the row would test nothing.
        EXPECT_NE(expected, "<decoded>");
        // The cursor reports no errors of its own: it must return false and leave the failure to
        // the document. An exception escaping from it would not be caught here and would fail the
        // test.
        EXPECT_FALSE(decodedUnderCursor(bytes).has_value());
        EXPECT_EQ(failureOf([&] { decodeJson<TranscriptDetailResponse>(bytes); }), expected);
    }
}

TEST(TranscriptDetailUnderCursor, TruncatedRepliesFailAsTheDocumentDoes)
{
    // Depends on the order of the table: the first row is the everyday reply, whose members cover
    // numbers, strings, a flag and an array of objects.
    const QByteArray whole(decodingReplies[0].json);
    // Cuts the reply at every byte, from the empty input up to one byte short of the whole, so the
    // end falls inside keys, numbers, strings and containers alike. Length 5, for example, leaves
    // `{"cod`.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        const QByteArray cut = whole.first(length);
        SCOPED_TRACE(cut.toStdString());
        const std::string expected = failureOf([&] { decodedThroughDocument(cut); });
        EXPECT_EQ(failureOf([&] { decodeJson<TranscriptDetailResponse>(cut); }), expected);
    }
}

// Wraps inner in the given number of levels: "[" and "]" with 3 levels and an empty inner give
// "[[[]]]". For objects the opening part carries the key, so 2 levels around 1 give
// `{"a":{"a":1}}`.
QByteArray nested(const QByteArray &open, int levels, const QByteArray &inner, const QByteArray &close)
{
    return open.repeated(levels) + inner + close.repeated(levels);
}

// A member nested a million levels deep, in every place the cursor reads, keeps or passes over one: the
// outcome is the document's (its record or its error), and nothing recurses per level.
TEST(TranscriptDetailUnderCursor, AMemberNestedAMillionLevelsEndsAsTheDocumentDoes)
{
    const QByteArray arrays = nested("[", 1'000'000, "", "]");
    const QByteArray objects = nested("{\"a\":", 1'000'000, "1", "}");
    struct Case {
        QByteArray json;
        std::string outcome;
    };
    // Unknown members and wrongly typed utterances are tolerated, so those rows decode despite
    // their depth. chat, id and collection are typed, and the error names the outermost level that
    // does not fit: chat is an array as required, but its element 0 is an array where an object
    // belongs. The last row drops a single closing bracket, which makes the whole reply invalid
    // JSON.
    const std::vector<Case> cases = {
        {R"({"transcript":{"id":1,"extra":)" + arrays + "}}", "<decoded>"},
        {R"({"transcript":{"id":1,"extra":)" + objects + "}}", "<decoded>"},
        {R"({"transcript":{"id":1,"utterances":)" + arrays + "}}", "<decoded>"},
        {R"({"transcript":{"id":1,"chat":)" + arrays + "}}", "transcript.chat[0] | Expected an object but found an array"},
        {R"({"transcript":{"id":)" + objects + "}}", "transcript.id | Expected String or numeric value"},
        {R"({"transcript":{"id":1},"collection":)" + arrays + "}", "collection | Expected an object but found an array"},
        {R"({"transcript":{"id":1,"extra":)" + arrays.chopped(1) + "}}", " | The given data was not valid JSON."},
    };
    std::vector<std::string> documentOutcomes;
    std::vector<std::string> outcomes;
    // On a small stack, code that recursed once per level would overflow long before a million
    // levels. The closure only collects strings, and the comparisons follow once it has returned.
    test::runOnSmallStack([&] {
        for (const Case &testCase : cases) {
            documentOutcomes.push_back(failureOf([&] { decodedThroughDocument(testCase.json); }));
            outcomes.push_back(failureOf([&] { decodeJson<TranscriptDetailResponse>(testCase.json); }));
        }
    });
    // Protects the indexing below. Each round adds the document's outcome first, so if this list
    // is complete the other one is too.
    ASSERT_EQ(outcomes.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        // The replies run to megabytes, so the trace shows only their first 60 bytes, enough to
        // recognise the member under test.
        SCOPED_TRACE(cases[index].json.left(60).toStdString());
        EXPECT_EQ(documentOutcomes[index], cases[index].outcome);
        EXPECT_EQ(outcomes[index], cases[index].outcome);
    }
}

} // namespace
} // namespace quendel
