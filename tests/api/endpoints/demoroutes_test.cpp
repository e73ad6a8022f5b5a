// Every endpoint operation against the stand-in service's demo answers: each fixture must decode
// into the record its operation returns.

#include "api/apierror.h"
#include "api/endpoints/accountendpoints.h"
#include "api/endpoints/calendarendpoints.h"
#include "api/endpoints/collectionendpoints.h"
#include "api/endpoints/exportendpoints.h"
#include "api/endpoints/sortingendpoints.h"
#include "api/endpoints/transcriptendpoints.h"
#include "api/endpoints/uploadendpoints.h"
#include "endpointtestsupport.h"
#include "standin/demoroutes.h"
#include "standinsignin.h"


using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

class DemoRoutesTest : public EndpointTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since it starts the server and builds the client that
        // the tests use.
        EndpointTest::SetUp();
        installDemoRoutes(server);
        tokens.issuedToken = signInAtStandin(server);
    }
};

// The sizes 2 and 1 come from the demo data: two transcripts in the list and one match for "sync".
// Changing the demo transcripts means changing these numbers too.
TEST_F(DemoRoutesTest, TranscriptOperationsDecodeTheDemoAnswers)
{
    const QString id = QStringLiteral("7d1c2f0e-4b7a-4c55-9a5e-2f1b0c9e8a11");
    EXPECT_EQ(await(fetchTranscriptList(*client, std::nullopt, std::nullopt, std::nullopt)).transcripts.size(), 2);
    // A reply that does not decode surfaces as an exception from await, so where no value is
    // compared, ending without a throw is the whole check.
    EXPECT_NO_THROW(await(fetchTranscriptDetail(*client, id)));
    EXPECT_NO_THROW(await(fetchTranscriptSummary(*client, id)));
    EXPECT_NO_THROW(await(fetchTranscriptTranslation(*client, id, QStringLiteral("de"), TranscriptTranslationType::Formatted)));
    EXPECT_NO_THROW(await(fetchTranslationJob(*client, QStringLiteral("j"))));
    // The actions come from allTranscriptAIActions(), so one added to that list needs a demo
    // answer that decodes, without any change to this loop.
    for (TranscriptAIAction action : allTranscriptAIActions())
        EXPECT_NO_THROW(await(fetchTranscriptAIAction(*client, id, action)));
    EXPECT_NO_THROW(await(performTranscriptAction(*client, id, TranscriptAction::Star, std::nullopt)));
    EXPECT_NO_THROW(await(renameUtteranceSpeaker(*client, id, SpeakerEdit{QStringLiteral("A"), QStringLiteral("Ann"), {}})));
    EXPECT_NO_THROW(await(fetchSpeakerRenameJob(*client, QStringLiteral("j"))));
    EXPECT_EQ(await(searchTranscripts(*client, QStringLiteral("sync"), 1, 20)).size(), 1);
}

TEST_F(DemoRoutesTest, CollectionUploadAccountAndExportOperationsDecodeTheDemoAnswers)
{
    EXPECT_EQ(await(fetchCollections(*client)).collections.size(), 2);
    EXPECT_NO_THROW(await(createCollection(*client, QStringLiteral("New"), std::nullopt, std::nullopt)));
    EXPECT_NO_THROW(await(updateTranscriptCollection(*client, QStringLiteral("t"), QStringLiteral("c"), QStringLiteral("add"))));

    // The returned address has to carry the upload id and part number passed in: u1 and 2 give a
    // path ending in /u1/2.
    const auto part = await(createUploadPartURL(*client, QStringLiteral("u1"), 2, std::nullopt));
    EXPECT_EQ(part.url.path(), QStringLiteral("/upload-storage/u1/2"));
    EXPECT_NO_THROW(await(createReportPartURL(*client, QStringLiteral("r1"), 1)));
    // The finished report is described by a list of parts, here a single one with number 1.
    EXPECT_NO_THROW(await(completeReportUpload(*client, QStringLiteral("r1"), {{1, QStringLiteral("e")}})));
    // The demo knows only the uploads it started: the status of any other is refused.
    EXPECT_THROW(await(fetchUploadStatus(*client, QStringLiteral("u1"), std::nullopt)), APIError);
    EXPECT_NO_THROW(await(retryUpload(*client, QStringLiteral("upl-0042"))));

    EXPECT_NO_THROW(await(fetchHealthcheck(*client)));
    EXPECT_NO_THROW(await(fetchUser(*client)));
    EXPECT_NO_THROW(await(fetchSubscription(*client)));
    EXPECT_NO_THROW(await(fetchUsage(*client)));
    EXPECT_NO_THROW(await(createBillingLink(*client, std::nullopt, QStringLiteral("USD"), QStringLiteral("month"))));
    EXPECT_NO_THROW(await(fetchSettings(*client)));
    // A default-constructed update is enough, because this test looks at the decoded answer and
    // not at the body that was sent.
    EXPECT_NO_THROW(await(updateSettings(*client, SettingsUpdateRequest{})));
    EXPECT_NO_THROW(await(unlinkOAuthProvider(*client, SettingsOAuthProvider::Google)));

    // The same submission is used for the set-up session and for the direct export further down.
    const ExportSubmission submission{QStringLiteral("macos"), QStringLiteral("t"), TranscriptExportDestination::GoogleDocs,
                                      QStringLiteral("transcript"), QStringLiteral("en"), QStringLiteral("r")};
    // Declared outside the macro because EXPECT_NO_THROW puts its statement in a block of its own;
    // the launch and the fetch that follow need the id stored here.
    ExportSetupState session;
    EXPECT_NO_THROW(session = await(createExportSetupSession(*client, submission)));
    EXPECT_NO_THROW(await(launchExportSetupSession(*client, session.id)));
    EXPECT_NO_THROW(await(fetchExportSetupSession(*client, session.id)));
    EXPECT_NO_THROW(await(createTranscriptExport(*client, submission)));
    EXPECT_EQ(await(fetchExportJob(*client, QStringLiteral("j"))).status, QStringLiteral("completed"));
    EXPECT_EQ(await(fetchExportConnections(*client)).connections.size(), 2);
}

TEST_F(DemoRoutesTest, CalendarOperationsDecodeTheDemoAnswers)
{
    EXPECT_EQ(await(fetchCalendarEvents(*client, QStringLiteral("upcoming"), 0, std::nullopt, std::nullopt)).events.size(), 5);
    EXPECT_NO_THROW(await(fetchCalendarEvent(*client, QStringLiteral("demo-event-now"))));
    // The demo's own account and a second one whose name carries markup.
    EXPECT_EQ(await(fetchCalendarConnections(*client)).accounts.size(), 2);
    EXPECT_NO_THROW(await(createCalendarConnection(*client, QStringLiteral("macos"))));
    EXPECT_NO_THROW(await(deleteCalendarConnection(*client, 42)));
    EXPECT_NO_THROW(await(updateCalendarPreferences(*client, CalendarPreferences{true, true, false})));
    EXPECT_NO_THROW(await(fetchCalendarRecording(*client, QStringLiteral("t"))));
    // The recording t is linked before it is unlinked, so the pair runs in the order a user would
    // follow.
    EXPECT_NO_THROW(await(linkCalendarRecording(*client, QStringLiteral("t"), QStringLiteral("demo-event-standup"))));
    EXPECT_NO_THROW(await(unlinkCalendarRecording(*client, QStringLiteral("t"))));
    EXPECT_NO_THROW(await(identifyRecordingSpeakers(*client, QStringLiteral("t"))));
    // A finished calendar job says "complete", while the finished export job in the test above
    // says "completed"; the two spellings are not interchangeable.
    EXPECT_EQ(await(fetchCalendarJob(*client, QStringLiteral("demo-calendar-job"))).status, QStringLiteral("complete"));
}

TEST_F(DemoRoutesTest, SortingOperationsDecodeTheDemoAnswers)
{
    EXPECT_EQ(await(fetchPendingSorting(*client)).collectionRevision, QStringLiteral("demo-revision-1"));
    // The resolution holds the action, the collection ids and the base revision: this dismissal
    // names no collections and refers to revision 1.
    EXPECT_NO_THROW(await(resolveSortingProposal(*client, QStringLiteral("demo-proposal-1"),
                                                 SortingResolution{QStringLiteral("dismiss"), {}, 1})));
    EXPECT_NO_THROW(await(fetchSortingSettings(*client)));
    EXPECT_NO_THROW(await(updateSortingSettings(*client, SortingSettingsUpdate{})));
}

} // namespace
