/*
 * Decodes account replies from short JSON texts and checks the resulting fields and the text
 * derived from them. The tables separate three outcomes: a value that is read, one that is quietly
 * replaced by nothing or a fallback, and one that fails the whole reply with a DecodingError.
 * Which outcome applies differs from field to field, so loosening or tightening a decoder can show
 * up here.
 */
#include "api/json/json.h"
#include "api/models/guardrailreply.h"
#include "api/models/healthcheckresponse.h"
#include "api/models/subscription.h"
#include "api/models/usage.h"
#include "api/models/userprofile.h"
#include "modeltestsupport.h"

#include <gtest/gtest.h>

using namespace quendel;
using quendel::test::decodeReply;

namespace {

// Gives an optional so that it can stand beside nullopt in the tables; text("") is a present but
// empty string, not a missing one.
std::optional<QString> text(const char *value)
{
    return QString::fromUtf8(value);
}

// A string uuid wins, even an empty one; null or a number there falls through to id. A numeric id
// is cut to an integer, so -7.9 gives -7, and 1e20, beyond 64 bits, gives no uuid rather than an
// error.
TEST(UserProfile, TakesUuidFromUuidThenFromIdAsStringOrNumber)
{
    const struct {
        const char *json;
        std::optional<QString> uuid;
    } cases[] = {
        {R"({"email":"a@x","uuid":"u-1","id":"i-1"})", text("u-1")},
        {R"({"email":"a@x","uuid":"u-1","id":7})", text("u-1")},
        {R"({"email":"a@x","id":7})", text("7")},
        {R"({"email":"a@x","id":7.9})", text("7")},
        {R"({"email":"a@x","id":-7.9})", text("-7")},
        {R"({"email":"a@x","uuid":5,"id":"i-1"})", text("i-1")},
        {R"({"email":"a@x","uuid":null,"id":"i-1"})", text("i-1")},
        {R"({"email":"a@x","uuid":""})", text("")},
        {R"({"email":"a@x","id":1e20})", std::nullopt},
        {R"({"email":"a@x","id":true})", std::nullopt},
        {R"({"email":"a@x"})", std::nullopt},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(decodeReply<UserProfile>(testCase.json).uuid, testCase.uuid) << testCase.json;
}

// White space is trimmed and the scheme is matched in either case. http is rewritten to https and
// an address starting with // gets https, while other schemes and blank text leave the profile
// without a photo instead of failing it.
TEST(UserProfile, KeepsOnlyHttpsPhotoAddresses)
{
    const struct {
        const char *photo;
        const char *expected; // nullptr: no photo
    } cases[] = {
        {"https://cdn.example.com/a.png", "https://cdn.example.com/a.png"},
        {"  http://cdn.example.com/a.png \n", "https://cdn.example.com/a.png"},
        {"HTTP://cdn.example.com/a.png", "https://cdn.example.com/a.png"},
        {"//cdn.example.com/a.png", "https://cdn.example.com/a.png"},
        {"", nullptr},
        {"   ", nullptr},
        // Anything but http(s) would let the avatar loader read local files or run other handlers.
        {"ftp://cdn.example.com/a.png", nullptr},
        {"file:///etc/passwd", nullptr},
        {"data:image/png;base64,iVBORw0KGgo=", nullptr},
        {"quendel-audio://x/y", nullptr},
        {"javascript:alert(1)", nullptr},
    };
    for (const auto &testCase : cases) {
        // dump() escapes the line break in the second address; a raw one is not allowed inside a
        // JSON string.
        const Json json = {{"email", "a@x"}, {"photo_url", testCase.photo}};
        const auto profile = decodeJson<UserProfile>(QByteArray::fromStdString(json.dump()));
        const std::optional<QUrl> expected =
            testCase.expected ? std::optional(QUrl(QString::fromUtf8(testCase.expected))) : std::nullopt;
        EXPECT_EQ(profile.photoUrl, expected) << testCase.photo;
    }
}

// email must be present and not null. The photo and first name may be missing, but a number in
// their place fails the reply, unlike a number as uuid.
TEST(UserProfile, FailsWithoutEmailOrWithWrongTypes)
{
    for (const char *json : {
             R"({"first_name":"Ada"})",
             R"({"email":null})",
             R"({"email":"a@x","photo_url":42})",
             R"({"email":"a@x","first_name":7})",
         }) {
        EXPECT_THROW(decodeReply<UserProfile>(json), DecodingError) << json;
    }
    // A key already in camelCase fills the same field, and a null name reads as empty text.
    const auto profile = decodeReply<UserProfile>(R"({"email":"a@x","firstName":"Ada","last_name":null})");
    EXPECT_EQ(profile.firstName, QStringLiteral("Ada"));
    EXPECT_EQ(profile.lastName, QString());
}

TEST(UserProfile, DisplayNameAndInitials)
{
    // The names are joined with a space, an empty one is left out, and email stands in when
    // neither is given. Initials keep the case of the names, but letters taken from an email are
    // capitalised: ab@x gives AB.
    const struct {
        const char *first;
        const char *last;
        const char *email;
        const char *displayName;
        const char *initials;
    } cases[] = {
        {"Ada", "Lovelace", "ada@x", "Ada Lovelace", "AL"},
        {"ada", "", "ada@x", "ada", "a"},
        {"", "Lovelace", "ada@x", "Lovelace", "L"},
        {"émile", "", "e@x", "émile", "é"},
        {"e\u0301mile", "zola", "e@x", "e\u0301mile zola", "e\u0301z"}, // a decomposed é is one character
        {"", "", "ab@x", "ab@x", "AB"},
        {"", "", "a", "a", "A"},
        {" ", "", "ab@x", "ab@x", " "},
    };
    for (const auto &testCase : cases) {
        UserProfile profile;
        profile.firstName = QString::fromUtf8(testCase.first);
        profile.lastName = QString::fromUtf8(testCase.last);
        profile.email = QString::fromUtf8(testCase.email);
        EXPECT_EQ(profile.displayName(), QString::fromUtf8(testCase.displayName)) << testCase.first;
        EXPECT_EQ(profile.initials(), QString::fromUtf8(testCase.initials)) << testCase.first;
    }
}

TEST(Subscription, ReadsPeriodEndLeniently)
{
    // period_end follows the lenient date rules, so 1714521600000 is read as milliseconds and
    // "soon" as no date.
    EXPECT_EQ(decodeReply<Subscription>(R"({"plan":"pro","period_end":"2024-05-01"})").periodEnd, 1714521600.0);
    EXPECT_EQ(decodeReply<Subscription>(R"({"plan":"pro","period_end":1714521600000})").periodEnd, 1714521600.0);
    EXPECT_EQ(decodeReply<Subscription>(R"({"plan":"pro","period_end":"soon"})").periodEnd, std::nullopt);
    // Fails for want of a plan, not because of period_end.
    EXPECT_THROW(decodeReply<Subscription>(R"({"period_end":1})"), DecodingError);
    EXPECT_EQ(decodeReply<HealthcheckResponse>(R"({"result":"ok"})").result, QStringLiteral("ok"));
    EXPECT_THROW(decodeReply<HealthcheckResponse>("{}"), DecodingError);
}

TEST(Usage, ReadsAmountsLenientlyWithNestedLimitsAsFallback)
{
    const UsageLimits limits600And50{std::nullopt, 600, 50};
    // A missing limit is taken from voice_minutes and a missing ai_limit from ai_units. An
    // explicit value wins, even 0: the second case keeps limit 0 beside 600 minutes. voice_seconds
    // is kept but not converted, so 36000 with unreadable minutes still leaves the limit at 0.
    const struct {
        const char *json;
        Usage expected;
    } cases[] = {
        {R"({"used":"12","limits":{"voice_minutes":600,"ai_units":"50"}})", {std::nullopt, 12, 600, 0, 50, limits600And50}},
        {R"({"plan":"pro","limit":0,"ai_limit":"7","limits":{"voiceMinutes":600,"ai_units":50}})",
         {text("pro"), 0, 0, 0, 7, limits600And50}},
        {R"({"used":12.9,"ai_used":"x","limits":{"voice_seconds":"36000","voice_minutes":"n/a"}})",
         {std::nullopt, 12, 0, 0, 0, UsageLimits{36000, std::nullopt, std::nullopt}}},
        {R"({"limits":null})", {}},
        {"{}", {}},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(decodeReply<Usage>(testCase.json), testCase.expected) << testCase.json;

    // Leniency covers the amounts: limits may be null, but text or an array there fails, as does a
    // numeric plan.
    for (const char *json : {R"({"limits":"x"})", R"({"limits":[]})", R"({"plan":5})"})
        EXPECT_THROW(decodeReply<Usage>(json), DecodingError) << json;
}

TEST(GuardrailReply, UserMessageNamesTheSuspensionDate)
{
    // Locale and time zone are passed in, so the expected text does not depend on the machine's
    // settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc = QTimeZone::utc();
    // 2026-01-05 15:04 UTC
    const auto suspended =
        decodeReply<GuardrailReply>(R"({"reason_code":"repeated_prompt_injection","blocked_until":1767625440,
                                    "message":"Blocked","permanent":false})");
    EXPECT_EQ(suspended.userMessage(english, utc),
              QStringLiteral("Your account is suspended until Jan 5, 2026 3:04 PM because of repeated attempts "
                             "to bypass Quendel\u2019s AI safeguards. Contact ")
                  + supportEmailAddress() + QStringLiteral(" if you believe this is a mistake."));
    // A locale whose short time carries seconds still names the minute only.
    const QString inC = *suspended.userMessage(QLocale::c(), utc);
    EXPECT_TRUE(inC.contains(QStringLiteral(" 15:04 because"))) << inC.toStdString();

    // The dated text needs the reason code in its exact case and a blocked_until. Otherwise the
    // reply's own message is used, or nothing if it has none; permanent adds no text by itself.
    const struct {
        const char *json;
        std::optional<QString> message;
    } others[] = {
        {R"({"reason_code":"repeated_prompt_injection","message":"Blocked"})", text("Blocked")},
        {R"({"reason_code":"REPEATED_PROMPT_INJECTION","blocked_until":1767625440,"message":"Blocked"})",
         text("Blocked")},
        {R"({"reason_code":"other","blocked_until":1767625440,"permanent":true})", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto &testCase : others)
        EXPECT_EQ(decodeReply<GuardrailReply>(testCase.json).userMessage(english, utc), testCase.message) << testCase.json;
}

TEST(GuardrailReply, AnyWrongTypeFailsTheNotice)
{
    // These fields are read strictly: the date string, "yes" and 1 would pass the lenient readers
    // but fail here.
    for (const char *json : {
             R"({"blocked_until":"2026-01-05T15:04:00Z"})",
             R"({"permanent":"yes"})",
             R"({"permanent":1})",
             R"({"message":7})",
         }) {
        EXPECT_THROW(decodeReply<GuardrailReply>(json), DecodingError) << json;
    }
}

} // namespace
