// The stand-in's demo library, browsed through the list model as the application does.

#include "libraryfixture.h"

#include <QFile>
#include <atomic>

using namespace quendel;
using namespace quendel::test;

namespace {

// Puts the demo library behind the fixture's server and gives it a clock that the test can move,
// so that the passing of time can be played without waiting.
class DemoLibraryTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        const QDateTime start = QDateTime::currentDateTimeUtc();
        now = start.toMSecsSinceEpoch();
        // The library asks this callback for the time, so adding to now makes it later for the
        // service. The value is atomic, which keeps a read from another thread well defined.
        library = standin::DemoLibrary::demo(start, [this] { return QDateTime::fromMSecsSinceEpoch(now, Qt::UTC); });
        standin::installLibraryRoutes(server, library);
    }

    std::atomic<qint64> now{0};
};

TEST_F(DemoLibraryTest, PagesCollectionsSearchDetailAudioAndALaterTranscript)
{
    await(model->loadCollections());
    ASSERT_EQ(model->collections().size(), 3);
    EXPECT_EQ(model->allTranscriptsCount(), 60);
    qint64 inCollections = 0;
    for (const TranscriptCollection &collection : model->collections())
        inCollections += collection.transcriptsCount.value_or(0);
    EXPECT_GT(inCollections, 40);

    await(model->loadTranscripts());
    // A page holds 20 rows, newest first: the first load and two more give 20 + 20 + 20 = 60, from
    // record 60 down to record 1.
    EXPECT_EQ(model->transcripts().size(), 20);
    EXPECT_EQ(model->transcripts().first().recordId, QStringLiteral("60"));
    EXPECT_EQ(model->totalCount(), 60);
    await(model->loadMore());
    await(model->loadMore());
    EXPECT_EQ(model->transcripts().size(), 60);
    EXPECT_FALSE(model->hasMore());
    EXPECT_EQ(model->transcripts().last().recordId, QStringLiteral("1"));
    bool starred = false;
    bool shared = false;
    // The flags gather over the rows, so one starred and one shared transcript anywhere in the
    // list are enough.
    for (const TranscriptSummary &row : model->transcripts()) {
        starred = starred || row.isStarred;
        shared = shared || (row.access && row.access->workspaceName == QStringLiteral("Demo Team"));
    }
    EXPECT_TRUE(starred);
    EXPECT_TRUE(shared);

    model->setSearchText(QStringLiteral("design review"));
    // isSearching() alone could still be false before the search has begun, so results are
    // required too.
    ASSERT_TRUE(waitUntil([&] { return !model->searchResults().isEmpty() && !model->isSearching(); }));
    for (const TranscriptSummary &row : model->searchResults())
        EXPECT_TRUE(row.headline.startsWith(QStringLiteral("Design review"))) << row.headline.toStdString();

    model->selectTranscript(model->transcripts().at(19));
    // The detail and the audio check load separately, and both must be done before their results
    // are read.
    ASSERT_TRUE(waitUntil([&] { return !model->isDetailLoading() && !model->isTranscriptAudioAvailabilityLoading(); }));
    ASSERT_TRUE(model->selectedTranscriptDetail().has_value());
    EXPECT_FALSE(model->selectedTranscriptDetail()->utterancesRaw.value_or(QString()).isEmpty());
    EXPECT_EQ(model->isSelectedTranscriptAudioAvailable(), true);
    ASSERT_TRUE(await(model->downloadSelectedTranscriptAudio()));
    // OggS is the marker at the start of an Ogg page, so this checks the file's content and not
    // just that a file exists.
    EXPECT_TRUE(readFile(model->selectedTranscriptLocalAudioURL()->toLocalFile()).startsWith("OggS"));

    await(model->pollOnce());
    EXPECT_EQ(model->transcripts().size(), 60);
    // The poll before this found nothing new. 61 seconds later the library has one more
    // transcript, which goes on top and raises the total from 60 to 61.
    now += 61'000;
    await(model->pollOnce());
    EXPECT_EQ(model->transcripts().first().recordId, QStringLiteral("61"));
    EXPECT_EQ(model->totalCount(), 61);
}

} // namespace
