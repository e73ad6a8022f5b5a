#include "api/json/json.h"
#include "api/models/transcriptutterance.h"
#include "api/models/transcriptutterancecontent.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

TranscriptUtterance utterance(const char *speaker, const char *text, std::optional<qint64> start = std::nullopt,
                              std::optional<qint64> end = std::nullopt)
{
    return {QString::fromUtf8(speaker), QString::fromUtf8(text), start, end};
}

TEST(TranscriptUtterance, ReadsListsFromJsonText)
{
    const QList<TranscriptUtterance> one{utterance("A", "Hi", 0, 1500)};
    const struct {
        const char *text;
        QList<TranscriptUtterance> expected;
    } cases[] = {
        {R"([{"speaker":"A","text":"Hi","start":0,"end":1500}])", one},
        {R"( "[{\"speaker\":\"A\",\"text\":\"Hi\",\"start\":0,\"end\":1500}]" )", one},
        {R"("\"[{\\\"speaker\\\":\\\"A\\\",\\\"text\\\":\\\"Hi\\\"}]\"")", {}},
        {R"([{"speaker":"A","text":"Hi"}, 7])", {}},
        {"  \n ", {}},
        {"[]", {}},
        {"[{", {}},
        {R"([{"speaker": 7.9, "text": true, "start": "120", "end": "x"}])", {utterance("7", "", 120)}},
        {R"([{"Speaker": "A", "start_ms": 5}])", {utterance("", "")}},
        {R"([{"speaker": 1e30, "text": {}}])", {utterance("", "")}},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(decodeUtterancesFromJSONText(QString::fromUtf8(testCase.text)), testCase.expected)
            << testCase.text;
    }
    EXPECT_TRUE(decodeUtterancesFromOptionalJSONText(std::nullopt).isEmpty());
}

// A reply's list is read in one pass when its members are in their everyday forms, else by the lenient
// key lookups; either way each utterance reads as the lookups alone read it.
TEST(TranscriptUtterance, ListsReadInOnePassMatchTheLenientReading)
{
    const struct {
        const char *json;
        QList<TranscriptUtterance> expected; // under snake_case key conversion
    } cases[] = {
        {R"([{"speaker":"A","text":"Hi","start":0,"end":1500},{"end":9,"text":"B first","speaker":"B"}])",
         {utterance("A", "Hi", 0, 1500), utterance("B", "B first", std::nullopt, 9)}},
        {R"([{"speaker":"A","speaker":"B","start":5,"start":"7"}])", {utterance("B", "", 7)}},
        {R"([{"speaker":"A","text":"x","start":1},{"speaker":7.9,"text":null,"start":"3","end":1500.0}])",
         {utterance("A", "x", 1), utterance("7", "", 3, 1500)}},
        {R"([{"speaker":"A","start_ms":5,"start":1,"text_body":"no"}])", {utterance("A", "", 1)}},
        {R"([{"text":"line \"one\"\n","start":18446744073709551615,"end":-4}])",
         {utterance("", "line \"one\"\n", std::nullopt, -4)}},
        {R"([{"Speaker":"A","TEXT":"x","extra":{"speaker":"C"}}])", {utterance("", "")}},
    };
    for (const auto &testCase : cases) {
        for (const KeyDecoding keyDecoding : {KeyDecoding::FromSnakeCase, KeyDecoding::Exact}) {
            const JsonDocument document = parseJson(QByteArray(testCase.json));
            const JsonValue list(document, keyDecoding);
            QList<TranscriptUtterance> oneByOne;
            for (const JsonValue element : JsonArray(list))
                oneByOne.append(TranscriptUtterance::decode(JsonObject(element)));
            EXPECT_EQ(readUtteranceList(list), oneByOne) << testCase.json;
            if (keyDecoding == KeyDecoding::FromSnakeCase) {
                EXPECT_EQ(oneByOne, testCase.expected) << testCase.json;
            }
        }
    }
    const JsonDocument notAllObjects = parseJson(QByteArray(R"([{"speaker":"A"},"B"])"));
    EXPECT_EQ(readUtteranceList(JsonValue(notAllObjects)), std::nullopt);
}

TEST(TranscriptUtterance, WritesExactKeysAndReadsBackEqual)
{
    const QList<TranscriptUtterance> list{utterance("Zoë", "line \"one\"\n/two", 10, 20), utterance("B", "x")};
    const QString first = utterancesJSONText(list);
    EXPECT_EQ(first, utterancesJSONText(QList<TranscriptUtterance>(list)));
    EXPECT_EQ(decodeUtterancesFromJSONText(first), list);
    EXPECT_EQ(utterancesJSONText({utterance("B", "x")}), QStringLiteral(R"([{"speaker":"B","text":"x"}])"));
}

TEST(TranscriptUtteranceContent, ListsSpeakersOnceAndBuildsParagraphs)
{
    const TranscriptUtteranceContent content({
        utterance("Alice", "First"),
        utterance(" alice ", "  "),
        utterance("ALICE", "Third"),
        utterance("Bob", "  Hi "),
        utterance("", "Hello"),
        utterance(" Carol ", ""),
    });
    EXPECT_EQ(content.speakers, (QStringList{QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Carol")}));
    EXPECT_EQ(content.displayText, QStringLiteral("Alice: First\n\nALICE: Third\n\nBob: Hi\n\nHello"));
    EXPECT_EQ(content.utterances.size(), 6);

    const TranscriptUtteranceContent empty(QList<TranscriptUtterance>{});
    EXPECT_TRUE(empty.speakers.isEmpty());
    EXPECT_EQ(empty.displayText, QString());
    EXPECT_EQ(empty, TranscriptUtteranceContent());
}

} // namespace
