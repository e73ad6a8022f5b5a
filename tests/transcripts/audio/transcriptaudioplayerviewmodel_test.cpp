// The player model on the PulseAudio rig (scripts/with-test-services), with a 60 s Ogg/Opus file
// made by ffmpeg, played from a local file and through the authenticated stream.

#include "api/faketokenprovider.h"
#include "logcapture.h"
#include "platform/playback/audioplayer.h"
#include "standin/rangedaudio.h"
#include "standin/standinserver.h"
#include "testsupport.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

constexpr auto playbackTimeout = std::chrono::seconds(20);

// One encoded file is shared by the suite, while each test gets its own model, token provider and
// network manager.
class TranscriptAudioPlayerViewModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Comes first because filePath asks it for the path; deleting the QTemporaryDir at the end
        // removes the file with its directory.
        folder = new QTemporaryDir;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=60"), QStringLiteral("-c:a"), QStringLiteral("libopus"),
                      QStringLiteral("-b:a"), QStringLiteral("24k"), QStringLiteral("-y"), filePath()});
        ASSERT_TRUE(ffmpeg.waitForFinished(60'000));
        ASSERT_EQ(ffmpeg.exitCode(), 0);
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static QString filePath() { return folder->filePath(QStringLiteral("sixty.ogg")); }
    static QUrl fileURL() { return QUrl::fromLocalFile(filePath()); }

    void TearDown() override
    {
        // Unloading drops the player, whose deletion is deferred, so events run for a moment to
        // let it go while the network manager and token provider still exist.
        model.load(std::nullopt);
        processEventsFor(std::chrono::milliseconds(50));
    }

    void loadAndWaitForDuration(const QUrl &url)
    {
        model.load(url);
        // Loading returns before the duration is known, and the encoded length need not be exactly
        // 60 s, hence the threshold of 59.
        ASSERT_TRUE(waitUntil([&] { return model.duration() > 59.0; }, playbackTimeout));
    }

    /// Seeks while paused and waits until the seek completed.
    void seekTo(double seconds)
    {
        model.seek(seconds, false);
        ASSERT_TRUE(waitUntil([&] { return model.position() == seconds; }, playbackTimeout));
    }

    static inline QTemporaryDir *folder = nullptr;
    FakeTokenProvider tokens;
    QNetworkAccessManager network;
    // Declared last, so it is destroyed before the token provider and the network manager it was
    // given.
    TranscriptAudioPlayerViewModel model{tokens, network};
};

TEST(TranscriptAudioPlayerViewModelLimits, SpeedAndVolumeStayInRangeAndTheSymbolFollowsTheVolume)
{
    FakeTokenProvider tokens;
    QNetworkAccessManager network;
    TranscriptAudioPlayerViewModel model(tokens, network);
    EXPECT_EQ(model.volume(), 0.85);
    EXPECT_EQ(model.playbackSpeed(), 1.0);
    // The range is 0.5 to 2: 3 is stored as 2 and 0.1 as 0.5, while 1.25 passes.
    const std::pair<double, double> speeds[] = {{3, 2.0}, {0.1, 0.5}, {1.25, 1.25}};
    for (const auto &[given, stored] : speeds) {
        model.setPlaybackSpeed(given);
        EXPECT_EQ(model.playbackSpeed(), stored) << given;
    }
    const std::pair<double, double> volumes[] = {{-1, 0.0}, {1.4, 1.0}, {0.5, 0.5}};
    for (const auto &[given, stored] : volumes) {
        model.setVolume(given);
        EXPECT_EQ(model.volume(), stored) << given;
    }
    // The pairs sit on both sides of each change: 0.001 is still muted and 0.002 is not, and the
    // waves go up between 0.33 and 0.34 and again between 0.66 and 0.67.
    const std::pair<double, const char *> symbols[] = {
        {0, "speaker.slash.fill"},     {0.001, "speaker.slash.fill"}, {0.002, "speaker.wave.1.fill"},
        {0.2, "speaker.wave.1.fill"},  {0.33, "speaker.wave.1.fill"}, {0.34, "speaker.wave.2.fill"},
        {0.66, "speaker.wave.2.fill"}, {0.67, "speaker.wave.3.fill"}, {0.85, "speaker.wave.3.fill"},
    };
    for (const auto &[volume, symbol] : symbols)
        EXPECT_EQ(TranscriptAudioPlayerViewModel::volumeSymbolName(volume), QLatin1String(symbol)) << volume;
}

TEST_F(TranscriptAudioPlayerViewModelTest, ALocalFilePlaysToItsEndAndRestartsOnlyFromTheVeryEnd)
{
    loadAndWaitForDuration(fileURL());
    EXPECT_NEAR(model.duration(), 60.0, 0.2);

    // Near but not at the end: playback resumes where it stands.
    seekTo(59.9);
    model.togglePlayback();
    EXPECT_TRUE(model.isPlaying());
    // No event has run since the toggle, so the position cannot have advanced; a restart would
    // show 0 here.
    EXPECT_EQ(model.position(), 59.9);
    ASSERT_TRUE(waitUntil([&] { return !model.isPlaying(); }, playbackTimeout));
    EXPECT_EQ(model.position(), model.duration());

    // At the end, play starts over from 0.
    seekTo(59.97);
    // 59.97 counts as the end where 59.9 did not, so for this file the limit lies between the two.
    model.togglePlayback();
    EXPECT_EQ(model.position(), 0.0);
    EXPECT_TRUE(model.isPlaying());
    // The player itself went back to the start (not merely the shown position).
    ASSERT_TRUE(waitUntil([&] { return model.player()->position() < 5'000; }, playbackTimeout));
    processEventsFor(std::chrono::milliseconds(400));
    // Had the player stayed at the end, its updates would have pulled the position back to about
    // 60; 30 lies far from both outcomes.
    EXPECT_LT(model.position(), 30.0);
    EXPECT_TRUE(model.isPlaying());
}

TEST_F(TranscriptAudioPlayerViewModelTest, AfterTheEndASeekMovesThePlayerAndPlayGoesOnFromThere)
{
    loadAndWaitForDuration(fileURL());
    seekTo(59.8);
    model.togglePlayback();
    ASSERT_TRUE(waitUntil([&] { return !model.isPlaying(); }, playbackTimeout));
    ASSERT_EQ(model.position(), model.duration());

    // A click on the position bar after the end.
    seekTo(30.0);
    // The player counts in milliseconds and the model in seconds: 30.0 is 30'000 here, give or
    // take a second.
    ASSERT_TRUE(waitUntil([&] { return std::abs(model.player()->position() - 30'000) < 1'000; }, playbackTimeout))
        << model.player()->position();
    model.togglePlayback();
    processEventsFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(model.isPlaying());
    // After half a second of play the position should be near 30.5: a restart from 0 would fall
    // below 29.5, and a player still at the end would exceed 40.
    EXPECT_GE(model.position(), 29.5);
    EXPECT_LT(model.position(), 40.0);
}

TEST_F(TranscriptAudioPlayerViewModelTest, ScrubbingWhilePlayingPausesMovesOnlyThePositionAndResumes)
{
    loadAndWaitForDuration(fileURL());
    model.togglePlayback();
    ASSERT_TRUE(waitUntil([&] { return model.position() > 0.2; }, playbackTimeout));

    model.beginScrubbing();
    EXPECT_FALSE(model.isPlaying());
    model.updateScrubPosition(30);
    // 75 lies beyond the 60 s file and is held at the duration.
    model.updateScrubPosition(75);
    EXPECT_EQ(model.position(), model.duration());
    model.updateScrubPosition(30);
    EXPECT_EQ(model.position(), 30.0);
    processEventsFor(std::chrono::milliseconds(450));
    EXPECT_EQ(model.position(), 30.0) << "the time observer moved the position while scrubbing";
    // The player stands where it was paused, shortly after the start: scrubbing has moved the
    // shown position alone.
    EXPECT_LT(model.player()->position(), 10'000);

    // Now the player itself moves to 30 s and goes on, because it was playing when the scrub
    // began.
    model.endScrubbing();
    ASSERT_TRUE(waitUntil([&] { return model.isPlaying(); }, playbackTimeout));
    ASSERT_TRUE(waitUntil([&] { return model.player()->position() >= 29'800; }, playbackTimeout));
    ASSERT_TRUE(waitUntil([&] { return model.position() > 30.0; }, playbackTimeout));

    // Scrubbing while paused stays paused.
    model.togglePlayback();
    model.beginScrubbing();
    model.updateScrubPosition(10);
    model.endScrubbing();
    ASSERT_TRUE(waitUntil([&] { return model.player()->position() < 12'000; }, playbackTimeout));
    // Leaves a wrong resume time to show itself before the state is checked.
    processEventsFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(model.isPlaying());
    EXPECT_EQ(model.player()->state(), AudioPlayer::State::Paused);
}

TEST_F(TranscriptAudioPlayerViewModelTest, LoadingTheSameAddressChangesNothingUnlessForced)
{
    loadAndWaitForDuration(fileURL());
    // A QPointer turns null once its player is deleted, so the later comparison sees null rather
    // than a dangling address.
    QPointer<AudioPlayer> first = model.player();
    model.load(fileURL());
    EXPECT_EQ(model.player(), first.data());
    EXPECT_GT(model.duration(), 59.0);

    model.load(fileURL(), true);
    // A forced load clears the duration at once, so the wait below cannot be met by the old value.
    EXPECT_EQ(model.duration(), 0.0);
    // The old player is deleted later, so a new one cannot share its address meanwhile.
    ASSERT_TRUE(waitUntil([&] { return model.player() && model.player() != first.data() && model.duration() > 59.0; },
                          playbackTimeout));

    // Unloading in the middle of play must stop it and clear the state in the same turn, with no
    // event run in between.
    model.togglePlayback();
    model.load(std::nullopt);
    EXPECT_EQ(model.player(), nullptr);
    EXPECT_FALSE(model.isPlaying());
    EXPECT_EQ(model.loadedURL(), std::nullopt);
    EXPECT_EQ(model.duration(), 0.0);
    EXPECT_EQ(model.position(), 0.0);
}

TEST_F(TranscriptAudioPlayerViewModelTest, RemoteAudioPlaysThroughTheAuthenticatedStream)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    // The route demands the same token that the provider is set to issue below; with another one
    // the host would refuse.
    standin::installRangedAudioRoute(server, "/audio/f-60.ogg", readFile(filePath()), QByteArray("T"));
    tokens.issuedToken = QStringLiteral("T");
    LogCapture log;
    const QUrl remote(server.baseUrl().toString() + QStringLiteral("/audio/f-60.ogg"));

    model.togglePlayback();  // nothing loaded: nothing to play
    model.load(remote);
    EXPECT_TRUE(model.isPreparing());
    model.togglePlayback();  // while the token is awaited: plays once prepared
    ASSERT_TRUE(waitUntil([&] { return model.player() && model.position() > 0.5; }, playbackTimeout));
    EXPECT_TRUE(model.isPlaying());

    // The backend reads the ranges it chooses (the start, and the end when it looks for the
    // duration); every one goes out as its own request with the token, never to the player.
    ASSERT_FALSE(server.requests("GET", "/audio/f-60.ogg").isEmpty());
    for (const auto &request : server.requests())
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer T"));
    // Looks for a capital T anywhere in the address, so the route's own path must not contain one.
    EXPECT_FALSE(model.player()->source().toString().contains(QStringLiteral("T")))
        << model.player()->source().toString().toStdString();
    EXPECT_EQ(log.linesContaining(QStringLiteral("prepared with authenticated stream. url=") + remote.toString()
                                  + QStringLiteral(" headers=Authorization,Accept")).size(), 1);
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Bearer")).isEmpty());
}

} // namespace
