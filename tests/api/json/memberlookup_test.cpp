// Key lookups remember, per key sequence, which member fills each key string: these cases would read
// another object's member, or another reply's, if that memory were keyed or kept wrongly.

#include "api/json/json.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace quendel;

namespace {

// Seven members and more are listed once per object; a duplicate key and snake_case look-alikes are
// in every object.
QByteArray record(int value)
{
    const QByteArray n = QByteArray::number(value);
    return "{\"uuid\": \"u" + n + "\", \"created_at\": " + n + ", \"createdAt\": " + QByteArray::number(value * 10)
           + ", \"title\": \"t" + n + "\", \"is_shared\": true, \"title\": \"second" + n + "\", \"score\": " + n + ", \"extra_field\": null}";
}

QByteArray recordList(int count)
{
    QByteArray text = "[";
    for (int index = 0; index < count; ++index)
        text += (index ? "," : "") + record(index);
    return text + "]";
}

TEST(MemberLookup, ObjectsOfOneKeySequenceReadTheirOwnMembers)
{
    const JsonDocument document = parseJson(recordList(5));
    const JsonArray list(JsonValue{document});

    for (std::size_t index = 0; index < list.size(); ++index) {
        const JsonObject object(list.at(index));
        const QString n = QString::number(index);
        EXPECT_EQ(object.optionalString("uuid"), QStringLiteral("u") + n);
        EXPECT_EQ(object.optionalInt("createdAt"), qint64(index) * 10); // the exact spelling wins
        EXPECT_EQ(object.optionalString("title"), QStringLiteral("second") + n);      // of a key sent twice, the last
        EXPECT_EQ(object.optionalBool("isShared"), true);
        EXPECT_FALSE(object.contains("created_at"));
        EXPECT_TRUE(object.contains("extraField"));
        EXPECT_FALSE(object.hasValue("extraField"));
    }

    // Reads that hop between objects of the same sequence, in another order than before.
    const JsonObject first(list.at(1));
    const JsonObject second(list.at(3));
    EXPECT_EQ(first.optionalInt("score"), 1);
    EXPECT_EQ(second.optionalInt("score"), 3);
    EXPECT_EQ(first.optionalString("uuid"), QStringLiteral("u1"));
    EXPECT_EQ(second.optionalString("uuid"), QStringLiteral("u3"));
    EXPECT_EQ(JsonObject(JsonValue(document, KeyDecoding::Exact).requiredArray().at(2)).optionalInt("created_at"), 2);
}

TEST(MemberLookup, AReplyParsedAfterAnotherReadsItsOwnMembers)
{
    // The second reply's members stand where the first reply's did, in another order.
    {
        const JsonDocument document = parseJson(record(7));
        EXPECT_EQ(JsonObject(JsonValue{document}).optionalInt("score"), 7);
    }
    const JsonDocument document = parseJson(R"({"score": 1, "uuid": "x", "created_at": 2, "title": "y",
        "is_shared": false, "a1": 0, "a2": 0, "a3": 0})");
    const JsonObject object(JsonValue{document});
    EXPECT_EQ(object.optionalInt("score"), 1);
    EXPECT_EQ(object.optionalInt("createdAt"), 2);
    EXPECT_EQ(object.optionalString("title"), QStringLiteral("y"));
}

TEST(MemberLookup, ManyNestedSequencesAndLargeObjects)
{
    // Twelve parents of different key sequences, each with a child of its own, read turn about: more
    // sequences than are kept, with a key common to all at different positions. Then a large object,
    // then an empty one.
    QByteArray text = "{\"parents\": [";
    for (int index = 0; index < 12; ++index) {
        const QByteArray n = QByteArray::number(index);
        QByteArray padding; // moves "f" to another position in each parent and child
        for (int pad = 0; pad < index % 3; ++pad)
            padding += "\"x" + QByteArray::number(pad) + "\": 0, ";
        text += QByteArray(index ? "," : "") + "{\"key_" + n + "\": " + n + ", " + padding
                + "\"b\": 1, \"c\": 2, \"d\": 3, \"e\": 4, \"f\": 5, \"child\": {\"value_" + n + "\": "
                + QByteArray::number(index * 10) + ", " + padding + "\"p\": 0, \"q\": 0, \"r\": 0, \"s\": 0, \"t\": 0, \"f\": 50}}";
    }
    text += "], \"large\": {";
    for (int index = 0; index < 100; ++index)
        text += (index ? ",\"k" : "\"k") + QByteArray::number(index) + "\": " + QByteArray::number(index);
    text += "}, \"empty\": {}}";
    const JsonDocument document = parseJson(text);
    const JsonObject root(JsonValue{document});
    const JsonArray parents = root.requiredArray("parents");

    for (int round = 0; round < 2; ++round) {
        for (std::size_t index = 0; index < parents.size(); ++index) {
            const JsonObject parent(parents.at(index));
            const JsonObject child = parent.requiredObject("child");
            const std::string n = std::to_string(index);
            EXPECT_EQ(parent.optionalInt("key" + n), qint64(index));
            EXPECT_EQ(child.optionalInt("value" + n), qint64(index) * 10);
            EXPECT_EQ(parent.optionalInt("f"), 5);
            EXPECT_EQ(child.optionalInt("f"), 50);
            EXPECT_FALSE(child.contains("key" + n));
        }
    }
    const JsonObject large = root.requiredObject("large");
    EXPECT_EQ(large.optionalInt("k99"), 99);
    EXPECT_EQ(large.optionalInt("k0"), 0);
    const JsonObject empty = root.requiredObject("empty");
    EXPECT_FALSE(empty.contains("k99"));
    EXPECT_FALSE(empty.contains("k0"));
}

TEST(MemberLookup, KeyStringsAreComparedByTheirText)
{
    const JsonDocument document = parseJson(record(4));
    const JsonObject object(JsonValue{document});
    // One buffer holds one key string after the other.
    std::string key = "score";
    EXPECT_EQ(object.optionalInt(key), 4);
    key.replace(0, key.size(), "uuidx");
    EXPECT_FALSE(object.contains(key));
    key.resize(4);
    EXPECT_EQ(object.optionalString(key), QStringLiteral("u4"));
}

TEST(MemberLookup, ThreadsReadingOneReplyAtOnceEachGetTheirMembers)
{
    const JsonDocument document = parseJson(recordList(200));
    const JsonArray list(JsonValue{document});
    const auto sum = [&](bool backwards) {
        qint64 total = 0;
        for (std::size_t step = 0; step < list.size(); ++step) {
            const JsonObject object(list.at(backwards ? list.size() - 1 - step : step));
            total += object.optionalInt("score").value_or(-1000000) + object.optionalInt("createdAt").value_or(-1000000);
        }
        return total;
    };
    qint64 forwards = 0;
    qint64 backwards = 0;
    std::thread one([&] { forwards = sum(false); });
    std::thread other([&] { backwards = sum(true); });
    one.join();
    other.join();
    EXPECT_EQ(forwards, 199 * 200 / 2 * 11);
    EXPECT_EQ(backwards, forwards);
}

} // namespace
