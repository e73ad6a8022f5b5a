/*
 * Checks how JSON replies become WorkspaceAdminJSON values and what can be read back: truth,
 * lookup, display and wire text, identifiers, equality, key order and the limits on depth and
 * size. Values come either from literal JSON through parse() or from the factories, and results
 * are mostly compared with the class's own operator==, so the equality test underpins the others.
 * Two tests change the process-wide default QLocale and set US English again when they end. The
 * deep-nesting tests work inside test::runOnSmallStack, carry plain results out and assert only
 * after it returns.
 */
#include "workspaceadmin/workspaceadminjson.h"

#include "api/json/jsonparser.h"
#include "core/error.h"
#include "smallstack.h"

#include <QEvent>
#include <QCoreApplication>
#include <QLocale>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

using namespace quendel;

namespace {

using Kind = WorkspaceAdminJSON::Kind;

WorkspaceAdminJSON parse(const char *text)
{
    return WorkspaceAdminJSON::parse(QByteArray(text));
}

WorkspaceAdminJSON number(double value)
{
    return WorkspaceAdminJSON::number(value);
}

WorkspaceAdminJSON text(const char *value)
{
    return WorkspaceAdminJSON::string(QString::fromUtf8(value));
}

} // namespace

TEST(WorkspaceAdminJSONTest, DecodesEveryKindAndEncodesIntegralNumbersWithoutAFraction)
{
    const WorkspaceAdminJSON array = parse(R"([true,1,"1",null,{"a":1.5}])");
    ASSERT_EQ(array.kind(), Kind::Array);
    const auto &elements = array.elements();
    // The assertion has to stop the test on a wrong size, because the indexing below would
    // otherwise read past the end.
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[0], WorkspaceAdminJSON::boolean(true));
    EXPECT_EQ(elements[1].kind(), Kind::Number);
    EXPECT_EQ(elements[1], number(1.0));
    EXPECT_EQ(elements[2], text("1"));
    EXPECT_TRUE(elements[3].isNull());
    EXPECT_EQ(elements[4].lookup(QStringLiteral("a")), number(1.5));
    // The output matches the input byte for byte: 1 is held as a double yet comes back as "1", not
    // "1.0", while 1.5 keeps its fraction.
    EXPECT_EQ(array.toJson(), QByteArray(R"([true,1,"1",null,{"a":1.5}])"));

    // Replies that QJsonDocument refuses: top-level scalars.
    EXPECT_EQ(parse("true"), WorkspaceAdminJSON::boolean(true));
    EXPECT_TRUE(parse("null").isNull());
    EXPECT_EQ(parse(R"("ok")"), text("ok"));
    // Input that ends in the middle of an object throws instead of giving a partial value.
    EXPECT_THROW(parse("{\"a\":"), DecodingError);

    // Keys pass through unconverted, and text is escaped on the way out.
    const WorkspaceAdminJSON keys = parse(R"({"user_uuid":"u1","camelCase":2,"quote":"a\"b\n"})");
    EXPECT_EQ(keys.lookup(QStringLiteral("user_uuid")), text("u1"));
    // Comparing values rather than bytes keeps this check independent of the order in which the
    // members are written.
    EXPECT_EQ(WorkspaceAdminJSON::parse(keys.toJson()), keys);
    EXPECT_TRUE(keys.toJson().contains("\"user_uuid\":\"u1\""));
    EXPECT_TRUE(keys.toJson().contains("\"camelCase\":2"));
}

TEST(WorkspaceAdminJSONTest, IsTrueOnlyForTrueOneAndTheTextOne)
{
    for (const auto &value : {WorkspaceAdminJSON::boolean(true), number(1), text("1")})
        EXPECT_TRUE(value.isTrue()) << value.toJson().constData();
    // Truth is an exact match, not a conversion: 2 is non-zero but not true, 0.999 is not rounded
    // up to 1, and the word "true" sent as text does not count.
    for (const auto &value : {text("true"), number(2), number(0.999), WorkspaceAdminJSON(), WorkspaceAdminJSON::boolean(false)})
        EXPECT_FALSE(value.isTrue()) << value.toJson().constData();
}

TEST(WorkspaceAdminJSONTest, LookupOfAnythingButAnObjectOrOfANullKeyIsNull)
{
    // The last value does hold the key, with null in it, so a null result cannot tell a missing
    // member from one sent as null.
    for (const WorkspaceAdminJSON &value : {text("x"), parse("[1]"), WorkspaceAdminJSON(), parse(R"({"a":null})")})
        EXPECT_TRUE(value.lookup(QStringLiteral("a")).isNull()) << value.toJson().constData();
}

TEST(WorkspaceAdminJSONTest, DisplayTextFollowsTheCurrentLocaleWhileRunning)
{
    // The guard exists before the locale changes, so US English is back for later tests in the
    // same process however this one ends.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        WorkspaceAdminJSON value;
        const char *english;
    };
    // Numbers show at most two decimals and drop trailing zeros: 1234.567 gives "1,234.57" and 3.0
    // gives "3". A value that rounds to zero also loses its sign, as -0.001 does. Text keeps its
    // outer spaces, and null, arrays and objects give an empty string.
    const Case cases[] = {
        {number(3.0), "3"},   {number(0.1234), "0.12"}, {number(1234.567), "1,234.57"}, {number(2.5), "2.5"},
        {number(-0.001), "0"}, {WorkspaceAdminJSON::boolean(false), "Off"}, {WorkspaceAdminJSON::boolean(true), "On"},
        {parse(R"({"a":1})"), ""}, {parse("[1]"), ""}, {WorkspaceAdminJSON(), ""}, {text(" as sent "), " as sent "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.value.displayText(), QString::fromUtf8(c.english)) << c.english;

    // Switching the default halfway shows that the locale is looked up when the text is made, not
    // kept from an earlier call: 1234.567 now swaps its separators.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(number(1234.567).displayText(), QStringLiteral("1.234,57"));
    EXPECT_EQ(number(0.5).displayText(), QStringLiteral("0,5"));
}

TEST(WorkspaceAdminJSONTest, IdPrefersUuidThenUserUuidThenEventUuidInTheirWireForm)
{
    struct Case {
        const char *json;
        const char *id;
    };
    // A candidate counts only if it yields non-empty wire text. An empty string, null, an object
    // or a boolean is passed over for the next key, so {"uuid":true,"event_uuid":"e2"} gives "e2";
    // with no usable candidate the identifier is empty.
    const Case cases[] = {
        {R"({"uuid":"","event_uuid":"e1"})", "e1"},
        {R"({"uuid":"x","user_uuid":"u1"})", "x"},
        {R"({"user_uuid":"u1","event_uuid":"e1"})", "u1"},
        {R"({"name":"n"})", ""},
        {R"({"uuid":null,"user_uuid":{"a":1}})", ""},
        // Identifiers go to the service as sent, never in the user's number format.
        {R"({"uuid":1712345678901})", "1712345678901"},
        {R"({"uuid":true,"event_uuid":"e2"})", "e2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse(c.json).id(), QString::fromUtf8(c.id)) << c.json;
}

TEST(WorkspaceAdminJSONTest, WireTextIsPlainDecimalTextUnchangedAndEmptyForOtherKinds)
{
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
    // German is chosen so that any use of the locale would show: 2.5 would turn into "2,5" and the
    // long number would gain dots.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(number(1712345678901).wireText(), QStringLiteral("1712345678901"));
    EXPECT_EQ(number(2.5).wireText(), QStringLiteral("2.5"));
    // Negative zero loses its sign, so the service is not sent "-0".
    EXPECT_EQ(number(-0.0).wireText(), QStringLiteral("0"));
    EXPECT_EQ(text("x").wireText(), QStringLiteral("x"));
    // QString() compares equal to any empty string, so these two lines demand emptiness and do not
    // tell null from empty.
    EXPECT_EQ(WorkspaceAdminJSON::boolean(true).wireText(), QString());
    EXPECT_EQ(WorkspaceAdminJSON().wireText(), QString());
    // Thirteen digits still fit a double exactly, being below 2^53, and must not be written with
    // an exponent.
    EXPECT_EQ(number(1712345678901).toJson(), QByteArray("1712345678901"));
}

TEST(WorkspaceAdminJSONTest, MemberDisplayNameJoinsTheNamesOrFallsBackToTheEmail)
{
    // A null last name adds no trailing space to the first.
    EXPECT_EQ(parse(R"({"first_name":"Ada","last_name":null,"email":"x"})").memberDisplayName(), QStringLiteral("Ada"));
    EXPECT_EQ(parse(R"({"first_name":"Ada","last_name":"Lind","email":"x"})").memberDisplayName(), QStringLiteral("Ada Lind"));
    // A name of nothing but a space counts as missing, which is what brings in the email here.
    EXPECT_EQ(parse(R"({"first_name":" ","email":"x"})").memberDisplayName(), QStringLiteral("x"));
    EXPECT_EQ(parse("{}").memberDisplayName(), QString());
}

TEST(WorkspaceAdminJSONTest, EqualityKeepsKindsApartAndComparesTextsCanonically)
{
    // isTrue() accepts all three of these values, but equality still keeps number, text and
    // boolean apart.
    EXPECT_NE(number(1), text("1"));
    EXPECT_NE(number(1), WorkspaceAdminJSON::boolean(true));
    EXPECT_EQ(parse(R"({"a":[1,2]})"), parse(R"({"a":[1.0,2.0]})"));
    // A member holding null differs from a missing one here, although lookup() gives null for
    // both. Both directions are tried because a comparison walking only the left side's members
    // would miss the extra "b" in one of them.
    EXPECT_NE(parse(R"({"a":1})"), parse(R"({"a":1,"b":null})"));
    EXPECT_NE(parse(R"({"a":1,"b":null})"), parse(R"({"a":1})"));
    EXPECT_NE(parse("[1,2]"), parse("[2,1]"));
    const WorkspaceAdminJSON nan = number(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(nan, nan);
    EXPECT_EQ(number(0.0), number(-0.0));
    // U+00E9 and "e" followed by U+0301 are canonically equivalent spellings of the same letter.
    // Case still matters, as the next line shows.
    EXPECT_EQ(WorkspaceAdminJSON::string(QStringLiteral("\u00e9")), WorkspaceAdminJSON::string(QStringLiteral("e\u0301")));
    EXPECT_NE(text("e"), text("E"));

    // A copy shares its payload and compares equal without looking inside, NaN and all.
    const WorkspaceAdminJSON withNaN = WorkspaceAdminJSON::array({nan});
    const WorkspaceAdminJSON copy = withNaN;
    EXPECT_EQ(copy, withNaN);
    // This array was built separately and has its own payload, so the comparison reaches the
    // elements, where NaN differs from itself.
    EXPECT_NE(WorkspaceAdminJSON::array({nan}), withNaN);
}

TEST(WorkspaceAdminJSONTest, SortsEntriesByKeyInUnicodeScalarOrder)
{
    // The emoji and U+FFFD tell the two possible orders apart. In UTF-16 the emoji starts with the
    // surrogate 0xD83D, which is below 0xFFFD, so comparing code units would put it first; by
    // scalar value 0x1F600 comes last.
    WorkspaceAdminJSON::Entries entries{{QStringLiteral("fr"), {}}, {QStringLiteral("de"), {}},
                                        {QString::fromUcs4(U"\U0001F600"), {}}, {QStringLiteral("\uFFFD"), {}},
                                        {QStringLiteral("en"), {}}};
    sortEntriesByKey(entries);
    QStringList keys;
    for (const auto &entry : entries)
        keys.append(entry.first);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("\uFFFD"),
                                 QString::fromUcs4(U"\U0001F600")}));
    // Lookups find keys outside the Basic Multilingual Plane too.
    const auto object = WorkspaceAdminJSON::parse(QByteArray("{\"\xef\xbf\xbd\":1,\"\xf0\x9f\x98\x80\":2}"));
    EXPECT_EQ(object.lookup(QString::fromUcs4(U"\U0001F600")), number(2));
    EXPECT_EQ(object.lookup(QStringLiteral("\uFFFD")), number(1));
}

TEST(WorkspaceAdminJSONTest, KeepsByteOrderMarksInTextsAndKeys)
{
    const QChar mark(0xFEFF);
    EXPECT_EQ(parse(R"("\uFEFF\uFEFF")"), WorkspaceAdminJSON::string(QString(2, mark)));
    const WorkspaceAdminJSON item = parse(R"({"uuid":"a","\ufeffuuid":"b"})");
    // If the mark were dropped, both keys would read "uuid" and collide, and the item could end up
    // with "b" as its identifier.
    ASSERT_EQ(item.entries().size(), 2u);
    EXPECT_NE(item.entries()[0].first, item.entries()[1].first);
    EXPECT_EQ(item.lookup(QStringLiteral("uuid")), text("a"));
    EXPECT_EQ(item.lookup(mark + QStringLiteral("uuid")), text("b"));
    EXPECT_EQ(item.id(), QStringLiteral("a"));
    EXPECT_EQ(WorkspaceAdminJSON::parse(item.toJson()), item);
}

namespace {

// Repeats the opening and closing parts as whole units: nested("[", 2, "", "]") gives "[[]]". A
// unit such as "{\"a\":[" adds two levels each time, which callers allow for in their count.
QByteArray nested(const QByteArray &open, std::size_t levels, const QByteArray &inner, const QByteArray &close)
{
    return open.repeated(qsizetype(levels)) + inner + close.repeated(qsizetype(levels));
}

// Reduces a decoding attempt to one string, so it can run on the small stack and be compared
// later. "round trip" needs both identical bytes on encoding and equality with a second,
// separately parsed value; a decoding error gives its detail text.
QString decodingOutcome(const QByteArray &json)
{
    try {
        const WorkspaceAdminJSON value = WorkspaceAdminJSON::parse(json);
        return value.toJson() == json && WorkspaceAdminJSON::parse(json) == value ? QStringLiteral("round trip")
                                                                                  : QStringLiteral("changed");
    } catch (const DecodingError &error) {
        return error.detail();
    }
}

} // namespace

TEST(WorkspaceAdminJSONTest, AReplyNestedDeeperThanTheLimitFailsToDecode)
{
    const std::size_t limit = WorkspaceAdminJSON::deepestNesting;
    const QString tooDeep = QStringLiteral("The given data was nested deeper than 1024 levels.");
    // The boundary is exact: limit levels decode and limit + 1 fail. Objects and arrays each count
    // as a level, so limit / 2 object-and-array pairs land right on the limit. The third case
    // hides the depth inside an entry of an otherwise shallow listing.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {nested("[", 1'000'000, "", "]"), tooDeep},
        {nested("{\"a\":", 1'000'000, "1", "}"), tooDeep},
        {"{\"items\":[" + nested("{\"a\":", 1'000'000, "1", "}") + "]}", tooDeep},
        {nested("[", limit + 1, "", "]"), tooDeep},
        {nested("[", limit, "", "]"), QStringLiteral("round trip")},
        {nested("{\"a\":[", limit / 2, "1", "]}"), QStringLiteral("round trip")},
    };
    std::vector<QString> outcomes;
    test::runOnSmallStack([&] {
        for (const auto &[json, outcome] : cases)
            outcomes.push_back(decodingOutcome(json));
    });
    ASSERT_EQ(outcomes.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index)
        EXPECT_EQ(outcomes[index], cases[index].second) << cases[index].first.left(40).constData();
}

TEST(WorkspaceAdminJSONTest, AValueBuiltAMillionLevelsDeepIsWrittenComparedAndDestroyedWithoutRecursion)
{
    // Each round adds an array and an object around it, so 500,000 rounds make a million levels.
    // The leaf sits innermost, which forces a comparison of two separately built values to go all
    // the way down before it can find a difference.
    const auto build = [](double leaf) {
        WorkspaceAdminJSON value = number(leaf);
        for (int level = 0; level < 500'000; ++level) {
            value = WorkspaceAdminJSON::array({value});
            value = WorkspaceAdminJSON::object({{QStringLiteral("a"), value}});
        }
        return value;
    };
    // Both flags start at the opposite of what is expected, so work that never ran could not pass.
    bool equal = false;
    bool unequal = true;
    QByteArray json;
    test::runOnSmallStack([&] {
        // The value and the temporaries built for comparison also die inside the lambda, which
        // puts their destruction on the small stack as well.
        const WorkspaceAdminJSON one = build(1);
        equal = one == build(1);
        unequal = one == build(2);
        json = one.toJson();
    });
    EXPECT_TRUE(equal);
    EXPECT_FALSE(unequal);
    EXPECT_EQ(json, nested("{\"a\":[", 500'000, "1", "]}"));
}

TEST(WorkspaceAdminJSONTest, AListedLimitCutsOnlyTheListsDirectlyInsideTheRootObject)
{
    const JsonDocument document = parseJson(QByteArrayLiteral(
        R"({"events":[{"tags":[1,2,3,4]},{"n":2},{"n":3},{"n":4}],"next_cursor":"c2","items":[1,2,3]})"));
    // The limit of 2 cuts "events" from four to two and "items" from three to two, keeping those
    // sent first, while the text member between them is untouched.
    const WorkspaceAdminJSON page = WorkspaceAdminJSON::decode(document.root(), 2);
    const auto events = page.lookup(QStringLiteral("events")).elements();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.front().lookup(QStringLiteral("tags")).elements().size(), 4u) << "lists inside entries stay whole";
    EXPECT_EQ(events.back().lookup(QStringLiteral("n")), number(2));
    EXPECT_EQ(page.lookup(QStringLiteral("items")).elements().size(), 2u);
    EXPECT_EQ(page.lookup(QStringLiteral("next_cursor")), text("c2"));

    const JsonDocument list = parseJson(QByteArrayLiteral("[1,2,3]"));
    EXPECT_EQ(WorkspaceAdminJSON::decode(list.root(), 2).elements().size(), 3u) << "a list at the root is no listing's page";
}

TEST(WorkspaceAdminJSONTest, AnEntryLimitKeepsTheFirstMembersAndElementsAsSentAtEveryLevel)
{
    const JsonDocument document = parseJson(QByteArrayLiteral(
        R"({"z":{"y":1,"b":2,"y":3,"a":4},"list":[[1,2,3,4],{"k":[5,6,7,8]},9,10],"m":0,"n":1})"));
    // SIZE_MAX leaves the listing limit open, so only the third argument, three entries per
    // container, is at work here.
    const WorkspaceAdminJSON value = WorkspaceAdminJSON::decode(document.root(), SIZE_MAX, 3);
    // The root's first three members as sent, "n" left unread.
    EXPECT_EQ(value.lookup(QStringLiteral("m")), number(0));
    EXPECT_EQ(value.lookup(QStringLiteral("n")), WorkspaceAdminJSON());
    // Of "z" the first three as sent ("a" unread), in key order, of "y" sent twice the later.
    const auto &z = value.lookup(QStringLiteral("z")).entries();
    // Repeated keys use up the limit before they are merged: "y", "b" and "y" are the three reads,
    // which leaves two entries.
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z.front().first, QStringLiteral("b"));
    EXPECT_EQ(z.back().second, number(3));
    // A listing is cut by its own limit, the lists inside its entries by the entry limit.
    const auto &list = value.lookup(QStringLiteral("list")).elements();
    // Four elements outlast an entry limit of 3 because "list" sits directly in the root, where
    // the listing limit applies.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.front().elements().size(), 3u);
    EXPECT_EQ(list.at(1).lookup(QStringLiteral("k")).elements().size(), 3u);
}
