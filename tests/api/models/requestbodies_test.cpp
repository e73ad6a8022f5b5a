/*
 * Checks the JSON bodies that request types produce, and how two enumerations are read back from
 * their raw text. Each body case pairs a filled request with the whole body it must give, so an
 * additional key fails as surely as a missing one. A loop then writes each body to bytes, parses
 * it again, compares it with the expected text and walks the tree for capital letters in keys and
 * for nulls. Absent optional values are expected to leave their key out; the translation language
 * is the exception, since it can be sent as null on purpose.
 */
#include "api/json/json.h"
#include "api/models/collectionrequest.h"
#include "api/models/multipartuploadcompleterequest.h"
#include "api/models/multipartuploadinitrequest.h"
#include "api/models/pushdeviceregistrationrequest.h"
#include "api/models/reportuploadinitrequest.h"
#include "api/models/settingsoauthunlinkrequest.h"
#include "api/models/settingsupdaterequest.h"
#include "api/models/transcriptactionrequest.h"
#include "api/models/transcriptcollectionrequest.h"
#include "api/models/transcriptratingrequest.h"
#include "api/models/utterancespeakerupdaterequest.h"

#include <gtest/gtest.h>

// GCC warns of every member a designated initializer leaves out, though C++ value-initializes
// them as intended; the cases here name only the members they are about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace quendel;

namespace {

// Shortens the tables below, where nearly every field is a QString.
QString text(const char *value)
{
    return QString::fromUtf8(value);
}

// Every key of every object, however deep, that holds a capital letter; and every path holding null.
void collectFaults(const Json &json, const std::string &path, QStringList &capitalKeys, QStringList &nulls)
{
    // The path shows where the null sits: starting from an empty path, a null etag in the first
    // part is reported as ".parts[0].etag".
    if (json.is_null())
        nulls.append(QString::fromStdString(path));
    if (json.is_object()) {
        for (const auto &[key, value] : json.items()) {
            // Only keys are checked, so values such as "Speaker 1" may hold capitals. Digits and
            // underscores are unchanged by lower-casing and pass.
            if (QString::fromStdString(key) != QString::fromStdString(key).toLower())
                capitalKeys.append(QString::fromStdString(key));
            // Recurses for scalars too, because the null check sits at the top of the function; a
            // scalar that is not null simply returns.
            collectFaults(value, path + "." + key, capitalKeys, nulls);
        }
    } else if (json.is_array()) {
        for (std::size_t index = 0; index < json.size(); ++index)
            collectFaults(json[index], path + "[" + std::to_string(index) + "]", capitalKeys, nulls);
    }
}

struct BodyCase {
    const char *name;
    // The writer itself is stored and turned into bytes only in the loop. The vector below copies
    // its elements from an initializer list, so this type has to stay copyable.
    JsonObjectWriter body;
    const char *expected; // the whole body; key order carries no meaning
    // Set only for cases whose expected body contains a null; the others inherit the stricter
    // check.
    bool mayHoldNull = false;
};

TEST(RequestBodies, EncodeExactlyTheirKeysWithoutNullOrCapitals)
{
    // Filled by position, so a member inserted in the type would shift these values. The first
    // three and last two are empty, which leaves four keys in the body. The file size exceeds the
    // 32-bit limit of 4294967295, so a narrowing conversion would show up as a wrong number.
    MultipartUploadInitRequest personal{std::nullopt, std::nullopt, std::nullopt, text("rec.ogg"),
                                        text("audio/ogg"), 5'000'000'000, 61, std::nullopt, std::nullopt};
    MultipartUploadInitRequest linked = personal;
    // Fills the three calendar values in one call: event id, start and end.
    linked.applyCalendarCapture(CalendarCapturePayload{text("evt-1"), 1714555800, 1714559400});
    linked.workspaceUUID = text("W-1");
    // Starts from the personal request, not the linked one, so no workspace key is expected and no
    // earlier end time can linger.
    MultipartUploadInitRequest openEnded = personal;
    openEnded.applyCalendarCapture(CalendarCapturePayload{text("evt-1"), 1714555800, std::nullopt});
    MultipartUploadInitRequest unlinked = linked;
    // Passing nothing has to clear all three calendar values set before, while the workspace set
    // separately stays.
    unlinked.applyCalendarCapture(std::nullopt);

    // The cases also pin values that are easily mistaken for absent: index 0, duration 0, an empty
    // first name, false flags and an empty parts list are all written. The translation language
    // has three outcomes: no key when its include flag is false, even if a value is set; the value
    // when both are set; null when only the flag is set. The "push" case needs the R"j( delimiter
    // because its version text contains a parenthesis followed by a quote, which would end a plain
    // raw string early.
    const std::vector<BodyCase> cases{
        {"archive", TranscriptActionRequest{TranscriptAction::Archive, std::nullopt}.toJson(), R"({"action":"archive"})"},
        {"rename", TranscriptActionRequest{TranscriptAction::Rename, text("New title")}.toJson(),
         R"({"action":"rename","headline":"New title"})"},
        {"unstar", TranscriptActionRequest{TranscriptAction::Unstar, std::nullopt}.toJson(), R"({"action":"unstar"})"},
        {"rating",
         TranscriptRatingRequest{text("T-1"), text("summary"), TranscriptContentRating::Like,
                                 TranscriptContentRating::Like, std::nullopt}
             .toJson(),
         R"({"transcript_uuid":"T-1","type":"summary","rate":"like","feedback_type":"like"})"},
        {"rating with feedback",
         TranscriptRatingRequest{text("T-1"), text("utterances"), TranscriptContentRating::Dislike,
                                 TranscriptContentRating::Dislike, text("Wrong speaker")}
             .toJson(),
         R"({"transcript_uuid":"T-1","type":"utterances","rate":"dislike","feedback_type":"dislike",
             "feedback":"Wrong speaker"})"},
        {"empty collection", CollectionRequest{}.toJson(), "{}"},
        {"collection", CollectionRequest{text("Calls"), text("fa-phone"), text("teal")}.toJson(),
         R"({"name":"Calls","icon":"fa-phone","color":"teal"})"},
        {"no collection", TranscriptCollectionRequest{std::nullopt, text("replace")}.toJson(),
         R"({"operation":"replace"})"},
        {"add to collection", TranscriptCollectionRequest{text("C-1"), text("add")}.toJson(),
         R"({"collection_uuid":"C-1","operation":"add"})"},
        {"speaker everywhere", UtteranceSpeakerUpdateRequest{text("T-1"), text("Speaker 1"), text("Ada"), std::nullopt}.toJson(),
         R"({"transcript":"T-1","speaker":"Speaker 1","new_speaker":"Ada"})"},
        {"speaker at index 0", UtteranceSpeakerUpdateRequest{text("T-1"), text("Speaker 1"), text("Ada"), 0}.toJson(),
         R"({"transcript":"T-1","speaker":"Speaker 1","new_speaker":"Ada","utterance_index":0})"},
        {"push without versions",
         PushDeviceRegistrationRequest{text("macos"), text("io.tarnelo.Quendel"), text("production"), text("ab01"),
                                       std::nullopt, std::nullopt}
             .toJson(),
         R"({"platform":"macos","bundle_id":"io.tarnelo.Quendel","environment":"production","device_token":"ab01"})"},
        {"push",
         PushDeviceRegistrationRequest{text("macos"), text("io.tarnelo.Quendel"), text("production"), text("ab01"),
                                       text("1.2 (34)"), text("Debian 12")}
             .toJson(),
         R"j({"platform":"macos","bundle_id":"io.tarnelo.Quendel","environment":"production","device_token":"ab01",
             "app_version":"1.2 (34)","os_version":"Debian 12"})j"},
        {"recording init, personal", personal.toJson(),
         R"({"filename":"rec.ogg","content_type":"audio/ogg","file_size":5000000000,"duration":61})"},
        {"recording init, linked meeting in a team", linked.toJson(),
         R"({"calendar_event_id":"evt-1","recorded_start_at":1714555800,"recorded_end_at":1714559400,
             "filename":"rec.ogg","content_type":"audio/ogg","file_size":5000000000,"duration":61,
             "workspace_uuid":"W-1"})"},
        {"recording init, meeting without end", openEnded.toJson(),
         R"({"calendar_event_id":"evt-1","recorded_start_at":1714555800,
             "filename":"rec.ogg","content_type":"audio/ogg","file_size":5000000000,"duration":61})"},
        {"recording init, link removed", unlinked.toJson(),
         R"({"filename":"rec.ogg","content_type":"audio/ogg","file_size":5000000000,"duration":61,
             "workspace_uuid":"W-1"})"},
        {"report init", ReportUploadInitRequest{text("report.txt"), text("text/plain"), 120, 0}.toJson(),
         R"({"filename":"report.txt","content_type":"text/plain","file_size":120,"duration":0})"},
        {"single complete",
         MultipartUploadCompleteRequest{text("single"), text("abc"), {}, 120, 61, std::nullopt, text("C-1")}.toJson(),
         R"({"upload_type":"single","etag":"abc","parts":[],"file_size":120,"duration":61,"collection_uuid":"C-1"})"},
        {"multipart complete",
         MultipartUploadCompleteRequest{text("multipart"), std::nullopt,
                                        {{1, text("\"e1\"")}, {2, text("\"e2\"")}}, 120, 61, text("W-1"), std::nullopt}
             .toJson(),
         R"({"upload_type":"multipart","parts":[{"part":1,"etag":"\"e1\""},{"part":2,"etag":"\"e2\""}],
             "file_size":120,"duration":61,"workspace_uuid":"W-1"})"},
        {"report complete", MultipartUploadCompleteRequest{{}, {}, {{1, text("e1")}}, {}, {}, {}, {}}.toJson(),
         R"({"parts":[{"part":1,"etag":"e1"}]})"},
        {"unlink", SettingsOAuthUnlinkRequest{SettingsOAuthProvider::Apple}.toJson(), R"({"provider":"apple"})"},
        {"settings, nothing set", SettingsUpdateRequest{}.toJson(), "{}"},
        {"settings, translation language not included",
         SettingsUpdateRequest{.translationLanguage = text("de"), .includeTranslationLanguage = false}.toJson(), "{}"},
        {"settings, translation language included",
         SettingsUpdateRequest{.translationLanguage = text("de"), .includeTranslationLanguage = true}.toJson(),
         R"({"translation_language":"de"})"},
        {"settings, translation language cleared",
         SettingsUpdateRequest{.includeTranslationLanguage = true}.toJson(), R"({"translation_language":null})", true},
        {"settings, as the settings window saves",
         SettingsUpdateRequest{text("a@x"), text(""), text("Lovelace"), std::nullopt, std::nullopt, true, false, true,
                               false, text("eu")}
             .toJson(),
         R"({"email":"a@x","first_name":"","last_name":"Lovelace","translation_language":null,
             "auto_translate":false,"auto_summary":true,"subscribe":false,"data_region":"eu"})",
         true},
        {"settings, language", SettingsUpdateRequest{.language = text("fr")}.toJson(), R"({"language":"fr"})"},
    };
    for (const auto &testCase : cases) {
        // Parsing both sides compares content, so spacing and line breaks in the expected text do
        // not matter.
        const Json written = Json::parse(testCase.body.toBytes().toStdString());
        EXPECT_EQ(written, Json::parse(testCase.expected)) << testCase.name << ": " << written.dump();

        // New lists for each case, so a fault is reported only under the case that caused it.
        QStringList capitalKeys;
        QStringList nulls;
        collectFaults(written, "", capitalKeys, nulls);
        // Not covered by the comparison above: if the expected text had the same capitalised key
        // as the written body, the two would match and only this check would fail.
        EXPECT_TRUE(capitalKeys.isEmpty()) << testCase.name << ": " << capitalKeys.join(QLatin1Char(' ')).toStdString();
        // Skips the whole null check for the case; the comparison above still fixes which keys are
        // null.
        if (!testCase.mayHoldNull) {
            EXPECT_TRUE(nulls.isEmpty()) << testCase.name << ": " << nulls.join(QLatin1Char(' ')).toStdString();
        }
    }
    // Compares raw bytes, which the parsed comparison cannot do: a request with nothing set must
    // give exactly an empty object, without padding.
    EXPECT_EQ(SettingsUpdateRequest{}.toJson().toBytes(), QByteArray("{}"));
}

TEST(RequestBodies, EnumerationsReadOnlyTheirExactRawValues)
{
    EXPECT_EQ(transcriptActionFromRawValue(text("star")), TranscriptAction::Star);
    // Matching is case-sensitive, and unknown text gives no value instead of a default action.
    EXPECT_EQ(transcriptActionFromRawValue(text("Star")), std::nullopt);
    EXPECT_EQ(transcriptActionFromRawValue(text("")), std::nullopt);
    EXPECT_EQ(transcriptContentRatingFromRawValue(text("dislike")), TranscriptContentRating::Dislike);
    // The trailing space is not trimmed, so this differs from "like" and is refused.
    EXPECT_EQ(transcriptContentRatingFromRawValue(text("like ")), std::nullopt);
}

} // namespace
