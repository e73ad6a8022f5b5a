/*
 * Checks how settings replies are decoded, and where the decoder is forgiving and where it is
 * strict. Most tests take a minimal valid reply, replace one part with JSON text and decode the
 * whole reply, so a failure points at that part. Scalars inside the parts are mostly read
 * leniently, with odd input falling back to a default, while a wrong shape, such as text in place
 * of an object or list, throws. The update and unlink replies are tested with stricter fields of
 * their own, and the provider enumeration is checked last.
 */
#include "api/json/json.h"
#include "api/models/settingsoauthprovider.h"
#include "api/models/settingsoauthunlinkresponse.h"
#include "api/models/settingsresponse.h"
#include "api/models/settingsupdateresponse.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

// Returns an optional so that the result can be assigned to or compared with optional fields
// directly.
std::optional<QString> text(const char *value)
{
    return QString::fromUtf8(value);
}

// A settings reply whose part `part` is `partJson` and whose other parts are empty objects.
QByteArray settingsWith(const char *part, const char *partJson)
{
    // The smallest reply that decodes: each of these six keys is required, but the five objects
    // may be empty.
    Json reply = Json::parse(R"({"code":0,"profile":{},"preferences":{},"connections":{},"billing":{},"options":{}})");
    // The part is given as JSON text, so a string needs its own quotes inside the literal. The key
    // may also be "code", which replaces the number.
    reply[part] = Json::parse(partJson);
    return QByteArray::fromStdString(reply.dump());
}

QMap<QString, QString> map(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    QMap<QString, QString> result;
    // A repeated key would keep the last value, since QMap's insert replaces.
    for (const auto &[key, value] : entries)
        result.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return result;
}

TEST(SettingsResponse, EmptyPartsTakeTheirDefaults)
{
    const auto settings = decodeJson<SettingsResponse>(settingsWith("code", "7"));
    SettingsResponse expected;
    // A code other than the helper's 0 shows that the number is read from the reply.
    expected.code = 7;
    // These three are filled in explicitly so the test states what the decoder supplies for empty
    // parts.
    expected.connections.googleCalendar = SettingsGoogleCalendarConnection::empty();
    expected.options.languages = map({{"en", "English"}});
    expected.options.dataRegions = map({{"us", "United States"}, {"eu", "Europe"}});
    EXPECT_EQ(settings, expected);
    // Spelled out because the comparison above takes its other values from the type's own
    // defaults: a changed default would alter both sides and go unnoticed there.
    EXPECT_EQ(settings.preferences.language, QStringLiteral("en"));
    EXPECT_EQ(settings.preferences.dataRegion, QStringLiteral("eu"));
    EXPECT_EQ(settings.billing.plan, QStringLiteral("Unknown"));
    EXPECT_EQ(settings.profile.email, std::nullopt);
}

TEST(SettingsResponse, EveryPartIsRequiredAndMustBeAnObject)
{
    // Each key is tried in three ways: null, a string and removed. The lenient fallbacks inside a
    // part do not extend to the part itself.
    for (const char *key : {"code", "profile", "preferences", "connections", "billing", "options"}) {
        EXPECT_THROW(decodeJson<SettingsResponse>(settingsWith(key, "null")), DecodingError) << key;
        EXPECT_THROW(decodeJson<SettingsResponse>(settingsWith(key, R"("x")")), DecodingError) << key;
        Json reply = Json::parse(settingsWith("code", "0").toStdString());
        reply.erase(key);
        EXPECT_THROW(decodeJson<SettingsResponse>(QByteArray::fromStdString(reply.dump())), DecodingError) << key;
    }
    // The code must be a whole number; 1.5 is refused, not rounded.
    EXPECT_THROW(decodeJson<SettingsResponse>(settingsWith("code", "1.5")), DecodingError);
}

TEST(SettingsOptions, MapsKeepTheirCodesAndFallBackOnlyWhenAbsent)
{
    const auto fallbackRegions = map({{"us", "United States"}, {"eu", "Europe"}});
    // An absent or null map takes the fallback, but an empty object is an answer and stays empty.
    // In the first case languages is {} and data_regions is missing, giving no languages and both
    // fallback regions; the second case is the reverse. The third shows that codes such as "pt_BR"
    // and "us_east" keep their underscores and capitals.
    const struct {
        const char *options;
        QMap<QString, QString> languages;
        QMap<QString, QString> dataRegions;
    } cases[] = {
        {R"({"languages":{}})", {}, fallbackRegions},
        {R"({"languages":null,"data_regions":{}})", map({{"en", "English"}}), {}},
        {R"({"languages":{"pt_BR":"Português","EN":"English"},"data_regions":{"us_east":"US East"}})",
         map({{"pt_BR", "Português"}, {"EN", "English"}}), map({{"us_east", "US East"}})},
    };
    for (const auto &testCase : cases) {
        const auto options = decodeJson<SettingsResponse>(settingsWith("options", testCase.options)).options;
        EXPECT_EQ(options.languages, testCase.languages) << testCase.options;
        EXPECT_EQ(options.dataRegions, testCase.dataRegions) << testCase.options;
    }
    // Entries are strict: one name that is a number or null rejects the reply instead of being
    // skipped.
    for (const char *options : {R"({"languages":{"en":1}})", R"({"languages":{"en":null}})",
                                R"({"languages":["en"]})", R"({"data_regions":"eu"})"}) {
        EXPECT_THROW(decodeJson<SettingsResponse>(settingsWith("options", options)), DecodingError) << options;
    }
}

TEST(SettingsConnections, ProvidersAreLinkedOnlyByALenientTrue)
{
    // Text is trimmed and compared without regard to case, so " YES " links; a nonzero number such
    // as 2 does too. Unrecognised text, a missing flag, a null provider and an absent provider all
    // read as not linked, without an error.
    const struct {
        const char *connections;
        bool googleLinked;
    } cases[] = {
        {R"({"google":{"linked":" YES "}})", true},
        {R"({"google":{"linked":true}})", true},
        {R"({"google":{"linked":2}})", true},
        {R"({"google":{"linked":0}})", false},
        {R"({"google":{"linked":"maybe"}})", false},
        {R"({"google":{}})", false},
        {R"({"google":null})", false},
        {"{}", false},
    };
    for (const auto &testCase : cases) {
        const auto connections = decodeJson<SettingsResponse>(settingsWith("connections", testCase.connections)).connections;
        EXPECT_EQ(connections.google.linked, testCase.googleLinked) << testCase.connections;
        // No case mentions Apple, so one provider's flag must not spill over to another.
        EXPECT_FALSE(connections.apple.linked);
    }
    // Leniency covers the flag, not the object around it: a bare true or a string in its place
    // throws.
    for (const char *connections : {R"({"google":true})", R"({"telegram":"linked"})", R"({"google_calendar":[]})"})
        EXPECT_THROW(decodeJson<SettingsResponse>(settingsWith("connections", connections)), DecodingError) << connections;
}

TEST(SettingsPreferences, ReadLenientlyWithDefaults)
{
    // Mixes key styles and value types on purpose: the camelCase translationLanguage is accepted
    // beside snake_case keys, and its number 7 becomes the text "7".
    const auto preferences = decodeJson<SettingsResponse>(settingsWith("preferences", R"({
        "language":"de","translationLanguage":7,"auto_translate":"on","auto_summary":"off","subscribe":1,
        "data_region":null,"data_region_updated_at":"2024-05-01","data_region_migration":{}})"))
                                 .preferences;
    // Starts from the defaults and sets only what the reply changes. The "off" summary flag and
    // the null data region have no line here because they must land on the defaults.
    SettingsPreferences expected;
    expected.language = QStringLiteral("de");
    expected.translationLanguage = text("7");
    expected.autoTranslate = true;
    expected.subscribe = true;
    // Midnight UTC on 1 May 2024: 19844 days after the epoch, times 86400 seconds.
    expected.dataRegionUpdatedAt = 1714521600;
    // An empty object still counts as a migration, with default members, whereas null further down
    // means there is none.
    expected.dataRegionMigration = SettingsDataRegionMigration{};
    EXPECT_EQ(preferences, expected);
    // Reads the expected value, which the comparison above ties to the decoded one, to fix the
    // defaults as literal text.
    EXPECT_EQ(expected.dataRegionMigration->toRegion, QStringLiteral("eu"));
    EXPECT_EQ(expected.dataRegionMigration->status, QStringLiteral("queued"));

    EXPECT_EQ(decodeJson<SettingsResponse>(settingsWith("preferences", R"({"data_region_migration":null})"))
                  .preferences.dataRegionMigration,
              std::nullopt);
    EXPECT_THROW(decodeJson<SettingsResponse>(settingsWith("preferences", R"({"data_region_migration":"x"})")),
                 DecodingError);
}

TEST(SettingsProfileAndBilling, ReadLenientlyWithDefaults)
{
    const auto profile =
        decodeJson<SettingsResponse>(settingsWith("profile", R"({"firstName":7,"last_name":null,"photo_url":" https://x.io/a.png "})"))
            .profile;
    // The number 7 becomes text, the null last name becomes an empty string, the missing email
    // stays absent and the photo address is trimmed. The outer parentheses are needed because the
    // preprocessor would otherwise split the macro arguments at the commas inside the braces.
    EXPECT_EQ(profile, (SettingsProfile{std::nullopt, QStringLiteral("7"), QString(),
                                         QUrl(QStringLiteral("https://x.io/a.png"))}));

    // Text must be a number from end to end: "42.5" gives 42.5, while a leading space or a percent
    // sign gives 0. Unlike the linked flag, nothing is trimmed here. A boolean and "nan" also give
    // 0.
    const struct {
        const char *voicePercent;
        double expected;
    } percents[] = {{R"("42.5")", 42.5}, {R"(" 42.5")", 0}, {R"("42.5%")", 0}, {"42", 42}, {"true", 0}, {R"("nan")", 0}};
    for (const auto &testCase : percents) {
        // The table holds JSON text with any quotes included, so the first row yields
        // {"voice_percent":"42.5"}.
        const QByteArray billing = QByteArray(R"({"voice_percent":)") + testCase.voicePercent + '}';
        EXPECT_EQ(decodeJson<SettingsResponse>(settingsWith("billing", billing.constData())).billing.voicePercent,
                  testCase.expected)
            << testCase.voicePercent;
    }
}

TEST(SettingsGoogleCalendar, SelectionHoldsSelectedCalendarsWithAHash)
{
    const auto calendar = decodeJson<SettingsResponse>(settingsWith("connections", R"({"google_calendar":{
        "connected":"yes","count":"3","accounts":[
          {"id":"4","calendars":[
            {"calendar_id_hash":"h1","selected":true},
            {"selected":true,"summary":"no hash"},
            {"calendar_id_hash":"","selected":"1"},
            {"calendar_id_hash":"h2","selected":false}]},
          {"id":5,"calendars":null},
          {"calendars":[{"calendar_id_hash":"h3","selected":"true","id":"x"}]}],
        "upcoming_events":[{"id":9,"html_link":"  ","meet_url":" https://meet.example/abc ","participants":[
          {"self":true,"email":"a@x"},{"is_self":true},{}]}]}})"))
                              .connections.googleCalendar;
    EXPECT_TRUE(calendar.connected);
    EXPECT_EQ(calendar.count, 3);
    // A calendar counts only if it is selected and has a nonempty hash. In the first account h1
    // passes, the next two lack a usable hash and h2 is not selected; h3 comes from the third
    // account, so the selection spans accounts.
    EXPECT_EQ(calendar.selectedCalendarIdHashes(), (QSet<QString>{QStringLiteral("h1"), QStringLiteral("h3")}));
    ASSERT_EQ(calendar.accounts.size(), 3);
    EXPECT_EQ(calendar.accounts[0].id, 4);
    // A null calendar list reads as empty and does not drop the account.
    EXPECT_EQ(calendar.accounts[1].calendars.size(), 0);
    // The id "x" is not a number and falls back to 0, yet the calendar is kept and its hash is
    // still used.
    EXPECT_EQ(calendar.accounts[2].calendars[0].id, 0);

    ASSERT_EQ(calendar.upcomingEvents.size(), 1);
    const auto &event = calendar.upcomingEvents[0];
    // A link of spaces only is treated as missing.
    EXPECT_EQ(event.htmlLink, std::nullopt);
    EXPECT_EQ(event.meetUrl, QUrl(QStringLiteral("https://meet.example/abc")));
    // The count is a field of its own that this event did not send; it is not derived from the
    // three participants.
    EXPECT_EQ(event.participantCount, 0);
    ASSERT_EQ(event.participants.size(), 3);
    EXPECT_TRUE(event.participants[0].isSelf);
    // The id is joined from several fields, and those that are missing leave only their
    // separators.
    EXPECT_EQ(event.participants[0].id(), QStringLiteral("a@x--"));
    // The key that is read is "self"; "is_self" has no effect.
    EXPECT_FALSE(event.participants[1].isSelf);
    EXPECT_EQ(event.participants[2].id(), QStringLiteral("--"));
}

TEST(SettingsGoogleCalendar, ConnectionDefaultsAndListFailures)
{
    // The last case shows that a null list and an unreadable count fall back to the same empty
    // connection as sending nothing.
    for (const char *connections : {"{}", R"({"google_calendar":null})", R"({"google_calendar":{}})",
                                    R"({"google_calendar":{"accounts":null,"count":"three"}})"}) {
        EXPECT_EQ(decodeJson<SettingsResponse>(settingsWith("connections", connections)).connections.googleCalendar,
                  SettingsGoogleCalendarConnection::empty())
            << connections;
    }
    // A null list is accepted above, but a null element is not, and neither is an object or string
    // where a list belongs. The checks reach down to participants inside an event.
    for (const char *connections : {
             R"({"google_calendar":{"accounts":{}}})",
             R"({"google_calendar":{"accounts":[null]}})",
             R"({"google_calendar":{"accounts":[{"calendars":"h1"}]}})",
             R"({"google_calendar":{"upcoming_events":[{"participants":[1]}]}})",
         }) {
        EXPECT_THROW(decodeJson<SettingsResponse>(settingsWith("connections", connections)), DecodingError)
            << connections;
    }
}

TEST(SettingsUpdateResponse, ReadsTheSettingsAndStrictOptionalFields)
{
    const QByteArray base = settingsWith("code", "0");
    // Parses the base again on each call, so changes never build up and the base stays as it was.
    auto with = [&base](const char *key, const char *value) {
        Json reply = Json::parse(base.toStdString());
        reply[key] = Json::parse(value);
        return QByteArray::fromStdString(reply.dump());
    };
    const auto bare = decodeJson<SettingsUpdateResponse>(base);
    EXPECT_EQ(bare.result, std::nullopt);
    EXPECT_EQ(bare.description, std::nullopt);
    EXPECT_EQ(bare.updatedFields, std::nullopt);
    EXPECT_EQ(bare.dataRegionMigrationId, std::nullopt);
    // The settings inside an update reply must decode just as they do in a plain settings reply,
    // fallback maps included.
    EXPECT_EQ(bare.options, decodeJson<SettingsResponse>(base).options);

    EXPECT_EQ(decodeJson<SettingsUpdateResponse>(with("updated_fields", "null")).updatedFields, std::nullopt);
    EXPECT_EQ(decodeJson<SettingsUpdateResponse>(with("updated_fields", R"(["email","first_name"])")).updatedFields,
              (QStringList{QStringLiteral("email"), QStringLiteral("first_name")}));
    // Here numbers and strings are not converted into each other: a numeric result or a code sent
    // as "0" throws. The list type is written out because a bare nested brace list gives the loop
    // no type to deduce.
    for (const auto &[key, value] : std::initializer_list<std::pair<const char *, const char *>>{
             {"updated_fields", R"("email")"},
             {"updated_fields", "[1]"},
             {"result", "1"},
             {"code", R"("0")"},
             {"code", "null"},
         }) {
        EXPECT_THROW(decodeJson<SettingsUpdateResponse>(with(key, value)), DecodingError) << key << "=" << value;
    }
}

TEST(SettingsOAuthUnlinkResponse, RequiresEveryFieldAndAKnownProvider)
{
    const char *unlink = R"({"code":0,"result":"ok","description":"Unlinked","provider":"apple",
                             "connections":{"google":{"linked":true}}})";
    const auto response = decodeJson<SettingsOAuthUnlinkResponse>(unlink);
    EXPECT_EQ(response.provider, SettingsOAuthProvider::Apple);
    EXPECT_TRUE(response.connections.google.linked);

    // A null pointer means the key is removed, while the text "null" sends a JSON null; both must
    // fail. "Apple" fails on its capital letter alone.
    for (const auto &[key, value] : std::initializer_list<std::pair<const char *, const char *>>{
             {"description", nullptr},
             {"provider", R"("Apple")"},
             {"provider", R"("github")"},
             {"provider", "null"},
             {"connections", nullptr},
         }) {
        Json reply = Json::parse(unlink);
        if (value)
            reply[key] = Json::parse(value);
        else
            reply.erase(key);
        EXPECT_THROW(decodeJson<SettingsOAuthUnlinkResponse>(QByteArray::fromStdString(reply.dump())), DecodingError)
            << key;
    }
}

TEST(SettingsOAuthProvider, RawValuesTitlesAndOrder)
{
    // List equality depends on order, so this fixes the sequence as well as the members.
    EXPECT_EQ(allSettingsOAuthProviders(), (QList<SettingsOAuthProvider>{SettingsOAuthProvider::Google,
                                                                         SettingsOAuthProvider::Apple,
                                                                         SettingsOAuthProvider::Telegram}));
    EXPECT_EQ(settingsOAuthProviderRawValue(SettingsOAuthProvider::Apple), QStringLiteral("apple"));
    EXPECT_EQ(settingsOAuthProviderTitle(SettingsOAuthProvider::Telegram), QStringLiteral("Telegram"));
    EXPECT_EQ(settingsOAuthProviderFromRawValue(QStringLiteral("telegram")), SettingsOAuthProvider::Telegram);
    // The raw value is lower case, so the capitalised spelling is not accepted when reading.
    EXPECT_EQ(settingsOAuthProviderFromRawValue(QStringLiteral("Google")), std::nullopt);
}

} // namespace
