/*
 * Checks the two steps that turn a streamed chat answer into events. chatSSELinePayload() reduces
 * one line to its payload or to nothing, and parseStreamPayload() reads a payload as text, an
 * error, the end of the answer, or nothing. Tables cover the known forms, then random input and
 * extremely deep nesting check that neither step throws and that parsing doesn't depend on a large
 * stack.
 */
#include "transcripts/chat/chatstreampayload.h"

#include "smallstack.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace quendel {
namespace {

// Makes an event readable in failure messages.
std::string describe(const std::optional<ChatStreamEvent> &event)
{
    if (!event)
        return "nothing";
    // Indexed by the numeric value of the kind, so the order here must follow the enum, and a new
    // kind needs an entry.
    const char *kinds[] = {"text", "error", "done"};
    return std::string(kinds[int(event->kind)]) + " \"" + event->text.toStdString() + "\"";
}

struct LineCase {
    const char *line;
    std::optional<QString> payload;
};

TEST(ChatStreamPayload, LinesReduceToTheirPayload)
{
    // A data field loses one space after the colon: "data:  hi" has two, so " hi" is left. A bare
    // line is trimmed at both ends instead. If nothing remains, there is no payload at all rather
    // than an empty one.
    const LineCase cases[] = {
        {"data: hello", QStringLiteral("hello")},
        {"data:hello", QStringLiteral("hello")},
        {"data:  hi", QStringLiteral(" hi")},        // one space dropped, the rest kept
        {"data:", std::nullopt},
        {"data: ", std::nullopt},
        {"event: message", std::nullopt},
        {"id: 7", std::nullopt},
        {"retry: 3000", std::nullopt},
        {": keep-alive", std::nullopt},
        {"", std::nullopt},
        {"Data: x", QStringLiteral("Data: x")},     // field names are case-sensitive: a bare line
        {"  {\"text\":\"a\"}  ", QStringLiteral("{\"text\":\"a\"}")},
        {"   ", std::nullopt},
    };
    for (const LineCase &test : cases)
        EXPECT_EQ(chatSSELinePayload(QString::fromUtf8(test.line)), test.payload) << test.line;
}

// No event and a text event with an empty string are different results: the first means that the
// payload said nothing usable, the second that it held an empty piece of text.
struct PayloadCase {
    const char *payload;
    std::optional<ChatStreamEvent> event;
};

TEST(ChatStreamPayload, PayloadsBecomeEvents)
{
    const auto text = [](const char *value) { return ChatStreamEvent::textEvent(QString::fromUtf8(value)); };
    const auto error = [](const char *value) { return ChatStreamEvent::errorEvent(QString::fromUtf8(value)); };
    const ChatStreamEvent done = ChatStreamEvent::done();
    // The order of checks shows where fields compete: an end marker or an error wins over text
    // beside it, and an empty delta wins over a filled text. Among choices the first that yields
    // text counts, even empty text: {"content":""} stops the search with "", while {"delta":{}}
    // yields nothing and the next choice gives "b". A finish_reason ends the answer unless it is
    // null, "null" or empty, and the content beside it is then not reported.
    const PayloadCase cases[] = {
        {"[DONE]", done},
        {" [DONE] ", done},
        {"[done]", std::nullopt},                                   // a broken JSON array
        {"  Hello  ", text("Hello")},
        {" hi", text("hi")},
        {"\"quoted\"", text("\"quoted\"")},                         // a JSON string is plain text, quotes kept
        {" 42 ", text("42")},
        {"{broken", std::nullopt},
        {"{}", std::nullopt},
        {"{\"text\":\" keeps spaces \"}", text(" keeps spaces ")},
        {"{\"text\":5}", std::nullopt},
        {"{\"delta\":\"\",\"text\":\"Hi\"}", text("")},
        {"{\"token\":\"\",\"text\":\"Hi\"}", text("")},
        {"{\"delta\":{\"content\":\"x\"}}", text("x")},
        {"{\"data\":{\"answer\":\"deep\"}}", text("deep")},
        {"[{\"text\":\"a\"},{\"text\":\"b\"}]", text("a")},
        {"{\"choices\":[{\"delta\":{\"content\":\"\"}},{\"content\":\"b\"}]}", text("")},
        {"{\"choices\":[{\"delta\":{}},{\"content\":\"b\"}]}", text("b")},
        {"{\"choices\":[{\"delta\":{\"content\":\"x\"},\"finish_reason\":\"stop\"}]}", done},
        {"{\"choices\":[{\"delta\":{\"content\":\"x\"},\"finish_reason\":\"length\"}]}", done},
        {"{\"choices\":[{\"delta\":{\"content\":\"x\"},\"finish_reason\":null}]}", text("x")},
        {"{\"choices\":[{\"delta\":{\"content\":\"x\"},\"finish_reason\":\"null\"}]}", text("x")},
        {"{\"choices\":[{\"delta\":{\"content\":\"x\"},\"finish_reason\":\"\"}]}", text("x")},
        {"{\"choices\":[{\"content\":\"x\"}, 3]}", std::nullopt},   // not all objects: passed over
        {"{\"done\":true,\"text\":\"bye\"}", done},
        {"{\"done\":false,\"text\":\"on\"}", text("on")},
        {"{\"status\":\"Completed\"}", done},
        {"{\"event\":\"DONE\"}", done},
        {"{\"type\":\"done\"}", done},
        {"{\"type\":\"error\",\"message\":\"Oops\"}", error("Oops")},
        {"{\"type\":\"message\",\"message\":\"Hi\"}", text("Hi")},
        {"{\"error\":\"Rate limited\",\"text\":\"ignored\"}", error("Rate limited")},
        {"{\"error\":{\"message\":\"Inner\"}}", error("Inner")},
        {"{\"error\":{\"code\":3}}", std::nullopt},
        {"{\"description\":\"rate_limited\"}", error("rate_limited")},
        {"{\"description\":\"rate_limited\",\"text\":\"also text\"}", error("rate_limited")},
        {"{\"description\":\"account_suspended\",\"message\":\"Suspended.\"}", error("Suspended.")},
        // A notice whose fields cannot be read falls back to its code.
        {"{\"description\":\"account_banned\",\"message\":7}", error("account_banned")},
    };
    for (const PayloadCase &test : cases) {
        const auto event = parseStreamPayload(QString::fromUtf8(test.payload));
        EXPECT_EQ(event, test.event) << test.payload << " gave " << describe(event);
    }
}

TEST(ChatStreamPayload, RandomBytesNeverThrow)
{
    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    // Holds the brackets, quotes, words and escape characters of the format, so the random strings
    // come closer to JSON and stream lines than plain noise would.
    const QByteArray alphabet = "{}[]\":,data: DONE\\u00e9\n\r\t0123456789truefalsenull";
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        // The length runs from 0 to 63, so empty input is covered too.
        const int length = random.bounded(64);
        // Odd rounds draw from all 256 byte values, even rounds from the alphabet.
        for (int i = 0; i < length; ++i)
            bytes += round % 2 ? char(random.bounded(256)) : alphabet[random.bounded(int(alphabet.size()))];
        // Invalid UTF-8 becomes replacement characters here, so the functions under test get a
        // proper string in any case.
        const QString line = QString::fromUtf8(bytes);
        // The line is also parsed directly, because the first step may drop it and the parser
        // would then not be reached. A failure prints the bytes in hex, as they may not be
        // printable.
        EXPECT_NO_THROW({
            if (const auto payload = chatSSELinePayload(line))
                parseStreamPayload(*payload);
            parseStreamPayload(line);
        }) << bytes.toHex().constData();
    }
}

TEST(ChatStreamPayload, AMillionLevelsOfNestingGiveTheirTextOrNothingOnASmallStack)
{
    const auto text = [](const char *value) { return ChatStreamEvent::textEvent(QString::fromUtf8(value)); };
    // Each payload is `open` a million times, `inner`, and `close` a million times.
    const struct {
        // With a depth of 2 in place of a million, the second case would read [["deep"]]. The
        // innermost value decides the outcome: a string comes out as text, while an empty object,
        // a number or null gives nothing.
        const char *open;
        const char *inner;
        const char *close;
        std::optional<ChatStreamEvent> event;
    } cases[] = {
        {"[", "", "]", std::nullopt},
        {"[", "\"deep\"", "]", text("deep")},
        {"{\"delta\":", "{}", "}", std::nullopt},
        {"{\"delta\":", "\"x\"", "}", text("x")},
        {"{\"data\":", "5", "}", std::nullopt},
        {"{\"choices\":[", "{\"text\":\"c\"}", "]}", text("c")},
        {"[{\"delta\":", "null", "}]", std::nullopt},
    };
    const int depth = 1'000'000;
    std::vector<std::optional<ChatStreamEvent>> events;
    // Code that called itself once per level would run out of stack here. The results are
    // collected inside and compared after the call, so the checks and their messages don't need to
    // fit on the small stack.
    test::runOnSmallStack([&] {
        for (const auto &test : cases) {
            // The choices case is the longest: 12 characters to open and 2 to close per level make
            // about 14 million.
            const QByteArray payload =
                QByteArray(test.open).repeated(depth) + test.inner + QByteArray(test.close).repeated(depth);
            events.push_back(parseStreamPayload(QString::fromLatin1(payload)));
        }
    });
    // The loop below uses one index for both lists, so their sizes must agree first.
    ASSERT_EQ(events.size(), std::size(cases));
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i], cases[i].event) << cases[i].open << " gave " << describe(events[i]);
}

} // namespace
} // namespace quendel
