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
