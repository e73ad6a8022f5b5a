// Playback in the signed-in window against the stand-in, whose demo audio is a 440 Hz tone: the user
// opens the transcript from the library, picks 2x from the audio bar's speed menu and presses play;
// what the window plays is recorded from a null sink of the test's own. The tone keeps its pitch and
// lasts half as long; a click on the position bar after the end moves playback there. The audio is
// fetched by a call, not by the header's "Download and play audio": that button starts playing at
// once, before the speed is chosen and the sink records.

#include "../platform/playback/privatesink.h"
#include "platform/playback/audioplayer.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "transcripts/readerpane/readeraudiobar.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "windowclick.h"
#include "windowfixture.h"

#include <QMenu>
#include <QSlider>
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
    // The first transcript's row in the library, clicked.
    auto *rows = view->findChild<LibraryPanelView *>();
    ASSERT_NE(rows, nullptr);
    const int row = static_cast<LibraryPanelModel *>(rows->model())->rowOfTranscript(list.transcripts().first().recordId);
    ASSERT_GE(row, 0);
    rows->scrollTo(rows->model()->index(row, 0));
    clickInWindow(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(row, 0)).center());
    AccountViewController &controller = *view->controller();
    ASSERT_TRUE(waitUntil([&] { return controller.hasLoadedDetail() && list.isSelectedTranscriptAudioAvailable() == true; },
                          30s));
    ASSERT_TRUE(await(list.downloadSelectedTranscriptAudio()));
    TranscriptAudioPlayerViewModel &player = controller.audioPlayerModel();
    ASSERT_TRUE(waitUntil([&] { return player.player() && player.player()->status() == AudioPlayer::Status::Loaded; }, 30s));
    ReaderAudioBar *bar = view->findChild<ReaderAudioBar *>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->positionSlider()->isEnabled(); }));

    // The speed menu, opened with a click, and its "2x" clicked.
    ASSERT_TRUE(clickOpeningMenu(bar->speedButton(), [](QMenu *speeds) {
        const QList<QAction *> items = speeds->actions();
        const auto twice = std::find_if(items.cbegin(), items.cend(),
                                        [](QAction *action) { return action->text() == QLatin1String("2x"); });
        ASSERT_NE(twice, items.cend());
        clickInWindow(speeds, Qt::LeftButton, {}, speeds->actionGeometry(*twice).center());
    }));
    ASSERT_TRUE(waitUntil([&] { return bar->speedButton()->text() == QStringLiteral("2x"); }));

    PrivateSink sink;
    ASSERT_TRUE(sink.isReady());
    ASSERT_TRUE(sink.takeStreamsOfThisProcess());
    ASSERT_TRUE(sink.startRecording());
    clickInWindow(bar->playButton());
    ASSERT_TRUE(player.isPlaying());
    ASSERT_TRUE(waitUntil([&] { return !player.isPlaying(); }, 30s));
    processEventsFor(500ms);
    const ToneMeasure tone = measureTone(sink.stopRecording());
    EXPECT_NEAR(tone.frequency, 440.0, 440.0 * 0.03) << "the pitch is kept, not doubled";
    EXPECT_NEAR(tone.length, toneSeconds / 2.0, 0.45) << "twice the speed plays the tone in half the time";
    EXPECT_EQ(bar->elapsedText(), bar->totalText()) << "the bar stands at the end";

    // After the end, a click a quarter along the bar moves playback there.
    QSlider *slider = bar->positionSlider();
    clickInWindow(slider, Qt::LeftButton, {}, QPoint(slider->width() / 4, slider->height() / 2));
    const double quarter = player.duration() / 4;
    ASSERT_TRUE(waitUntil([&] { return std::abs(double(player.player()->position()) / 1000.0 - quarter) < 0.5; }, 20s))
        << player.player()->position();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_NEAR(player.position(), quarter, 0.5);
    EXPECT_EQ(bar->elapsedText(), formatPlaybackTime(player.position()));
    clickInWindow(bar->playButton());
    ASSERT_TRUE(waitUntil([&] { return player.position() > quarter + 0.3; }, 20s));
    EXPECT_LT(player.position(), quarter + 2.5) << "it played on from the click, not from the start";
    player.load(std::nullopt);
}

} // namespace
