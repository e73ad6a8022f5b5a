// The audio player on the test services' PulseAudio, playing the stand-in's Ogg/Opus 440 Hz tone into a
// null sink of the test's own whose monitor it records: the tone keeps its pitch at every speed and
// lasts as long as the speed says; the end of the media, seeks after it, and a file that cannot play.

#include "platform/playback/audioplayer.h"
#include "privatesink.h"
#include "standin/demolibrary.h"
#include "testsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

constexpr int toneSeconds = 4;
constexpr double toneFrequency = 440;

class AudioPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        QFile tone(tonePath());
        ASSERT_TRUE(tone.open(QIODevice::WriteOnly));
        const QByteArray audio = standin::makeDemoAudio(toneSeconds);
        ASSERT_FALSE(audio.isEmpty()) << "ffmpeg made no tone";
        tone.write(audio);
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static QString tonePath() { return folder->filePath(QStringLiteral("tone.ogg")); }

    static bool loaded(const AudioPlayer &player)
    {
        return waitUntil([&] { return player.status() != AudioPlayer::Status::Loading; }, 20s)
            && player.status() == AudioPlayer::Status::Loaded;
    }

    static inline QTemporaryDir *folder = nullptr;
};

TEST_F(AudioPlayerTest, TheToneKeepsItsPitchAtEverySpeedAndLastsAsTheSpeedSays)
{
    struct Case {
        double rate;
        /// A speed chosen while playing, after the first second of the tone.
        std::optional<double> laterRate;
        double length;
    };
    const Case cases[] = {
        {1.0, std::nullopt, toneSeconds},
        {2.0, std::nullopt, toneSeconds / 2.0},
        {0.5, std::nullopt, toneSeconds * 2.0},
        {1.0, 2.0, 1.0 + (toneSeconds - 1.0) / 2.0},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(testing::Message() << entry.rate << " then " << entry.laterRate.value_or(entry.rate));
        PrivateSink sink;
        ASSERT_TRUE(sink.isReady());
        AudioPlayer player(QUrl::fromLocalFile(tonePath()));
        ASSERT_TRUE(loaded(player)) << player.errorString().toStdString();
        EXPECT_NEAR(player.duration(), toneSeconds * 1000, 50);
        player.setPlaybackRate(entry.rate);
        // The paused player's stream already exists: all of the tone goes to the private sink.
        ASSERT_TRUE(sink.takeStreamsOfThisProcess());
        ASSERT_TRUE(sink.startRecording());
        player.play();
        if (entry.laterRate) {
            ASSERT_TRUE(waitUntil([&] { return player.position() >= 1'000; }, 20s));
            player.setPlaybackRate(*entry.laterRate);
        }
        ASSERT_TRUE(waitUntil([&] { return player.status() == AudioPlayer::Status::EndOfMedia; }, 60s));
        EXPECT_EQ(player.state(), AudioPlayer::State::Paused);
        EXPECT_EQ(player.position(), player.duration());
        processEventsFor(500ms);
        const ToneMeasure tone = measureTone(sink.stopRecording());
        EXPECT_NEAR(tone.frequency, toneFrequency, toneFrequency * 0.03);
        EXPECT_NEAR(tone.length, entry.length, entry.length * 0.1 + 0.15);
    }
}

TEST_F(AudioPlayerTest, AfterTheEndASeekGoesThereAndPlayGoesOnFromThere)
{
    AudioPlayer player(QUrl::fromLocalFile(tonePath()));
    ASSERT_TRUE(loaded(player));
    player.setPosition(player.duration() - 300);
    player.play();
    ASSERT_TRUE(waitUntil([&] { return player.status() == AudioPlayer::Status::EndOfMedia; }, 20s));

    // Once in some tens of ends the sound server's sink came back from such a seek with a clock that never
    // moved again: the end is reached and left several times over.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        QSignalSpy moved(&player, &AudioPlayer::positionChanged);
        player.setPosition(1'000);
        ASSERT_TRUE(waitUntil([&] { return !moved.isEmpty() && !player.isSeeking(); }, 20s));
        EXPECT_NEAR(double(moved.last().at(0).toLongLong()), 1'000.0, 50.0);
        EXPECT_EQ(player.status(), AudioPlayer::Status::Loaded);
        EXPECT_EQ(player.state(), AudioPlayer::State::Paused);
        processEventsFor(300ms);
        EXPECT_NEAR(double(player.position()), 1'000.0, 50.0) << "paused, it stays there";

        player.play();
        ASSERT_TRUE(waitUntil([&] { return player.position() > 1'200; }, 20s));
        EXPECT_LT(player.position(), 3'000) << "it went on from the seek, not from the start or the end";

        // A seek near the end while playing reaches it.
        player.setPosition(player.duration() - 200);
        ASSERT_TRUE(waitUntil([&] { return player.status() == AudioPlayer::Status::EndOfMedia; }, 20s));
        EXPECT_EQ(player.position(), player.duration());
    }

    // Play at the end starts over.
    player.play();
    ASSERT_TRUE(waitUntil([&] { return player.state() == AudioPlayer::State::Playing && !player.isSeeking(); }, 20s));
    EXPECT_LT(player.position(), 1'500);
    ASSERT_TRUE(waitUntil([&] { return player.position() > 500; }, 20s)) << "and plays on";
}

TEST_F(AudioPlayerTest, MediaThatCannotPlayFailsWithAReasonAndIgnoresCommands)
{
    QTemporaryDir scratch;
    const QString notAudio = scratch.filePath(QStringLiteral("notes.ogg"));
    QFile file(notAudio);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const QUrl sources[] = {QUrl::fromLocalFile(notAudio), QUrl::fromLocalFile(scratch.filePath(QStringLiteral("gone.ogg")))};
    for (const QUrl &source : sources) {
        SCOPED_TRACE(source.toString().toStdString());
        AudioPlayer player(source);
        QSignalSpy failed(&player, &AudioPlayer::errorOccurred);
        ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }, 20s));
        EXPECT_EQ(player.status(), AudioPlayer::Status::Invalid);
        EXPECT_FALSE(player.errorString().isEmpty());
        player.play();
        player.setPosition(500);
        EXPECT_EQ(player.state(), AudioPlayer::State::Paused);
        EXPECT_FALSE(player.isSeeking());
    }
}

} // namespace
