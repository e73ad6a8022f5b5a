// The export's records in both encodings, the settings keys and the section line.

#include "api/apiclient.h"
#include "api/endpoints/exportendpoints.h"
#include "api/faketokenprovider.h"
#include "export/exportsection.h"
#include "export/exportselection.h"
#include "export/exportstoragekeys.h"
#include "export/pendingexport.h"
#include "standin/standinserver.h"
#include "taskfailure.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using standin::Reply;
using test::await;

// The submission shared by the storage test and the request test. Its values are, in order,
// client, transcript, destination, content type, language and request id.
const ExportSubmission googleDocs{QStringLiteral("macos"), QStringLiteral("T-1"), TranscriptExportDestination::GoogleDocs,
                                  QStringLiteral("summary"), QStringLiteral("de"), QStringLiteral("R-1")};

// Text that is not a JSON object gives an empty object instead of an error, so a caller sees a
// failed parse as missing fields.
QJsonObject objectOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(ExportRecordsTest, ASubmissionIsStoredUnderItsFieldNamesAndAPendingExportLeavesAbsentIdsOut)
{
    // Both ids are absent here. They must be left out entirely rather than written as null, which
    // is why "submission" is the single key.
    const QJsonObject stored = objectOf(PendingExport{googleDocs, std::nullopt, std::nullopt}.toLocalJson());
    EXPECT_EQ(stored.keys(), QStringList{QStringLiteral("submission")});
    // Comparing parsed objects makes the check independent of key order and white space in the
    // stored bytes.
    EXPECT_EQ(stored.value(QStringLiteral("submission")).toObject(),
              objectOf(R"({"client":"macos","transcriptUuid":"T-1","destination":"google_docs","contentType":"summary",
                           "language":"de","requestId":"R-1"})"));

    // The first id is the setup session's, stored as "setupID". Equality after the round trip
    // covers the other one as well.
    const PendingExport withIds{googleDocs, QStringLiteral("S-1"), QStringLiteral("J-1")};
    EXPECT_EQ(PendingExport::fromLocalJson(withIds.toLocalJson()), withIds);
    EXPECT_EQ(objectOf(withIds.toLocalJson()).value(QStringLiteral("setupID")).toString(), QStringLiteral("S-1"));
}

TEST(ExportRecordsTest, StoredPendingExportsReadOnlyWhenWhole)
{
    // The fragment has no outer braces, so a case can append a field or damage one before closing
    // the object. Cases that use replace() work on a copy, since it changes the array in place.
    const QByteArray submission =
        R"("submission":{"client":"macos","transcriptUuid":"T","destination":"pdf","contentType":"summary","language":"default","requestId":"R"})";
    struct Case {
        QByteArray json;
        bool reads;
        std::optional<QString> setupID;
    };
    // A null setupID counts as absent, but a number in its place rejects the whole record. So do
    // an unknown destination, a missing request id, a field name in the wrong case, a submission
    // that is not an object, and an unclosed brace.
    const Case cases[] = {
        {"{" + submission + R"(,"setupID":null})", true, std::nullopt},
        {"{" + submission + R"(,"setupID":"S"})", true, QStringLiteral("S")},
        {"{" + submission + R"(,"setupID":5})", false, std::nullopt},
        {"{" + QByteArray(submission).replace("\"pdf\"", "\"dropbox\"") + "}", false, std::nullopt},
        {"{" + QByteArray(submission).replace(R"(,"requestId":"R")", "") + "}", false, std::nullopt},
        {"{" + QByteArray(submission).replace(R"("transcriptUuid")", R"("transcriptUUID")") + "}", false, std::nullopt},
        {R"({"submission":"pdf"})", false, std::nullopt},
        {"{" + submission, false, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<PendingExport> read = PendingExport::fromLocalJson(c.json);
        EXPECT_EQ(read.has_value(), c.reads) << c.json.toStdString();
        // For rejected cases there is no record to look into, so their setupID column is not used.
        if (read) {
            EXPECT_EQ(read->setupID, c.setupID) << c.json.toStdString();
        }
    }
}

TEST(ExportRecordsTest, ARequestIdIsAnUpperCaseUuidOf36Characters)
{
    const QString id = newExportRequestId();
    // 32 hexadecimal digits and 4 hyphens make 36. The braces QUuid writes by default would make
    // it 38.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    // QUuid::fromString returns the null id for text it can't parse, so this checks the format as
    // well as the value.
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    EXPECT_NE(id, newExportRequestId());
}

TEST(ExportRecordsTest, SelectionsDifferingOnlyInDestinationHaveDifferentIds)
{
    ExportSelection notion{QStringLiteral("T"), QStringLiteral("Title"), QStringLiteral("summary"), QStringLiteral("default"),
                           TranscriptExportDestination::Notion};
    ExportSelection pdf = notion;
    pdf.destination = TranscriptExportDestination::Pdf;
    // The id is transcript, content type, language and destination joined without separators: "T"
    // + "summary" + "default" + "notion". The title takes no part in it.
    EXPECT_EQ(notion.id(), QStringLiteral("Tsummarydefaultnotion"));
    EXPECT_NE(notion.id(), pdf.id());
}

TEST(ExportRecordsTest, ContentTypesAreLabelledExactly)
{
    // The match is case-sensitive: "summary" has its own label, while "Summary" and the empty
    // string get "Transcript", the same label as "formatted_text".
    const std::pair<const char *, const char *> cases[] = {
        {"summary", "Summary"},       {"notes", "Meeting notes"},   {"action_items", "Action items"},
        {"follow_up", "Follow up"},   {"outline", "Outline"},       {"utterances", "Transcript with speakers"},
        {"formatted_text", "Transcript"}, {"Summary", "Transcript"}, {"", "Transcript"},
    };
    for (const auto &[type, label] : cases)
        EXPECT_EQ(exportContentLabel(QString::fromLatin1(type)), QString::fromUtf8(label)) << type;
}

TEST(ExportRecordsTest, TheSectionLineNamesATranslationsLanguageInTheUsersLocale)
{
    // A fixed locale keeps the expected language names independent of the machine's settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The language "default" adds nothing to the line. A real code adds its name in the given
    // locale, so "de" reads "German" or "Deutsch", while the content label stays English. A code
    // without a known name, such as "zz", is shown as it is.
    EXPECT_EQ(exportSectionLine(QStringLiteral("summary"), QStringLiteral("default"), english), QStringLiteral("Summary"));
    EXPECT_EQ(exportSectionLine(QStringLiteral("summary"), QStringLiteral("de"), english), QStringLiteral("Summary · German"));
    EXPECT_EQ(exportSectionLine(QStringLiteral("notes"), QStringLiteral("de"), QLocale(QLocale::German)),
              QStringLiteral("Meeting notes · Deutsch"));
    EXPECT_EQ(exportSectionLine(QStringLiteral("summary"), QStringLiteral("zz"), english), QStringLiteral("Summary · zz"));
}

TEST(ExportRecordsTest, KeysEscapeOnlyWhatQSettingsWouldReadAsGroupsOrEscapes)
{
    const ExportSelection selection{QStringLiteral("T/1"), QStringLiteral("Title"), QStringLiteral("summary"),
                                    QStringLiteral("default"), TranscriptExportDestination::Pdf};
    // Dots and the at sign stay as they are. Only the slash and the backslash are replaced below,
    // because QSettings takes a slash in a key as a group separator and does not support
    // backslashes there.
    EXPECT_EQ(exportResumeKey(QStringLiteral("a.b@x.org"), QStringLiteral("personal")),
              QStringLiteral("quendel.export.resume.a.b@x.org.personal"));
    // The parts are account, workspace, transcript, content type and language. The slash becomes
    // %2F and the backslash %5C, while the plus stays. The destination is not in the key, so
    // exports of one section to different destinations share an entry.
    EXPECT_EQ(exportPendingKey(QStringLiteral("a/b\\c+d"), QStringLiteral("W-1"), selection),
              QStringLiteral("quendel.export.a%2Fb%5Cc+d.W-1.T%2F1.summary.default"));

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("settings.ini"));
    {
        // The inner scope destroys the writer, which flushes its changes, before a second settings
        // object opens the same file.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(exportResumeKey(QStringLiteral("a/b\\c"), QStringLiteral("personal")), selection.toLocalJson());
    }
    QSettings settings(file, QSettings::IniFormat);
    EXPECT_EQ(loadResumableExportSelection(QStringLiteral("a/b\\c"), QStringLiteral("personal"), settings), selection);
    EXPECT_EQ(settings.childGroups(), QStringList()) << "no part of the key became a group";
}

TEST(ExportRecordsTest, ServiceAnswersDecodeStrictly)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    test::FakeTokenProvider tokens;
    APIClient client(tokens, server.serviceHosts());

    // An empty object is a valid job answer: the five fields checked below are optional and read
    // as absent.
    server.on("GET", "/v1/job/{id}", Reply::json(200, nlohmann::json::object()));
    const ExportResult empty = await(fetchExportJob(client, QStringLiteral("J")));
    EXPECT_FALSE(empty.status || empty.url || empty.fileName || empty.delivery || empty.description);

    // A null setup_url reads as absent, but the empty string in the next answer makes the decoding
    // fail. The second registration takes over from the first for the same route.
    server.on("GET", "/v1/export/setup-sessions/{id}", Reply::json(200, {{"id", "S"}, {"status", "pending"}, {"setup_url", nullptr}}));
    EXPECT_EQ(await(fetchExportSetupSession(client, QStringLiteral("S"))).setupUrl, std::nullopt);
    server.on("GET", "/v1/export/setup-sessions/{id}", Reply::json(200, {{"id", "S"}, {"status", "pending"}, {"setup_url", ""}}));
    EXPECT_TRUE(test::failureOf(fetchExportSetupSession(client, QStringLiteral("S"))));

    // The number 1 is not accepted as a boolean. One bad entry fails the whole list, although the
    // entry before it is well formed.
    server.on("GET", "/v1/export/connections",
              Reply::json(200, {{"connections", {{{"provider", "notion"}, {"connected", false}},
                                                 {{"provider", "google_docs"}, {"connected", 1}}}}}));
    EXPECT_TRUE(test::failureOf(fetchExportConnections(client)));

    server.on("POST", "/v1/export/setup-sessions", Reply::json(200, {{"id", "S"}, {"status", "pending"}}));
    await(createExportSetupSession(client, googleDocs));
    // The request uses snake_case names such as "transcript_uuid", whereas the stored form of the
    // same submission uses "transcriptUuid". The two encodings must not be mixed up.
    EXPECT_EQ(server.lastRequest().jsonBody(),
              (nlohmann::json{{"client", "macos"}, {"transcript_uuid", "T-1"}, {"destination", "google_docs"},
                              {"content_type", "summary"}, {"language", "de"}, {"request_id", "R-1"}}));
}

} // namespace
} // namespace quendel
