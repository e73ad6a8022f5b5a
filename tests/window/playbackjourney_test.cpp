// Playback in the signed-in window against the stand-in, whose demo audio is a 440 Hz tone: the user
// picks 2x from the audio bar's speed menu and presses play; what the window plays is recorded from a
// null sink of the test's own. The tone keeps its pitch and lasts half as long; a click on the
// position bar after the end moves playback there.

#include "../platform/playback/privatesink.h"
#include "platform/playback/audioplayer.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/readerpane/readeraudiobar.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "windowfixture.h"

#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

constexpr int toneSeconds = 6;

class PlaybackJourneyTest : public AccountViewFixture {};

TEST_F(PlaybackJourneyTest, AtTwiceTheSpeedTheToneKeepsItsPitchLastsHalfAsLongAndTheBarSeeksAfterTheEnd)
{
    serveRealAudio(toneSeconds);
    TranscriptListViewModel &list = showLoaded();
    ASSERT_FALSE(list.transcripts().isEmpty());
    view->libraryPanel()->selectTranscript(list.transcripts().first());
    AccountViewController &controller = *view->controller();
    ASSERT_TRUE(waitUntil([&] { return controller.hasLoadedDetail() && list.isSelectedTranscriptAudioAvailable() == true; },
                          30s));
    ASSERT_TRUE(await(list.downloadSelectedTranscriptAudio()));
    TranscriptAudioPlayerViewModel &player = controller.audioPlayerModel();
    ASSERT_TRUE(waitUntil([&] { return player.player() && player.player()->status() == AudioPlayer::Status::Loaded; }, 30s));
    ReaderAudioBar *bar = view->findChild<ReaderAudioBar *>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->positionSlider()->isEnabled(); }));

    // The speed menu, as the user opens it.
    QAction *twice = nullptr;
    for (QAction *action : bar->speedButton()->menu()->actions())
        if (action->text() == QLatin1String("2x"))
            twice = action;
    ASSERT_NE(twice, nullptr);
    twice->trigger();
    EXPECT_EQ(bar->speedButton()->text(), QStringLiteral("2x"));

    PrivateSink sink;
    ASSERT_TRUE(sink.isReady());
    ASSERT_TRUE(sink.takeStreamsOfThisProcess());
    ASSERT_TRUE(sink.startRecording());
    QTest::mouseClick(bar->playButton(), Qt::LeftButton);
    ASSERT_TRUE(player.isPlaying());
    ASSERT_TRUE(waitUntil([&] { return !player.isPlaying(); }, 30s));
    processEventsFor(500ms);
    const ToneMeasure tone = measureTone(sink.stopRecording());
    EXPECT_NEAR(tone.frequency, 440.0, 440.0 * 0.03) << "the pitch is kept, not doubled";
    EXPECT_NEAR(tone.length, toneSeconds / 2.0, 0.45) << "twice the speed plays the tone in half the time";
    EXPECT_EQ(bar->elapsedText(), bar->totalText()) << "the bar stands at the end";

    // After the end, a click a quarter along the bar moves playback there.
    QSlider *slider = bar->positionSlider();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 4, slider->height() / 2));
    const double quarter = player.duration() / 4;
    ASSERT_TRUE(waitUntil([&] { return std::abs(double(player.player()->position()) / 1000.0 - quarter) < 0.5; }, 20s))
        << player.player()->position();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_NEAR(player.position(), quarter, 0.5);
    EXPECT_EQ(bar->elapsedText(), formatPlaybackTime(player.position()));
    QTest::mouseClick(bar->playButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return player.position() > quarter + 0.3; }, 20s));
    EXPECT_LT(player.position(), quarter + 2.5) << "it played on from the click, not from the start";
    player.load(std::nullopt);
}

} // namespace
