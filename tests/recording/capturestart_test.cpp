// When each capture's first frame lies against the start: audio counts from the moment the
// recorder's start returns (the HUD says "Recording" then), so nothing said after that is lost,
// on a device that delivers at once and on one that was idle until the take began.

#include "audiofixtures.h"
#include "recording/combinedaudiorecorder.h"
#include "recording/offlinealignmixer.h"
#include "recording/recordingdestination.h"
#include "testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

// A null sink with no player: idle until a capture comes, it delivers the first audio of its
// monitor over a second late.
const QStringList idleOutput{QStringLiteral("module-null-sink"), QStringLiteral("sink_name=idleoutput"),
                             QStringLiteral("rate=48000"), QStringLiteral("channels=2")};

} // namespace

// Each take's tracks began before the start returned, each within its wait for first audio.
TEST(CaptureStartTest, BothTracksBeginBeforeTheStartReturns)
{
    QDir(recordingsFolderPath()).removeRecursively();
    const LoadedModule idle(idleOutput);
    ASSERT_TRUE(idle.loaded());
    for (const QByteArray &systemSource : {QByteArray(), QByteArray("idleoutput.monitor")}) {
        for (int take = 0; take < 3; ++take) {
            SCOPED_TRACE((systemSource.isEmpty() ? "the default output, take " : "an idle output, take ")
                         + std::to_string(take));
            std::optional<TrackInfo> system;
            std::optional<TrackInfo> microphone;
            CombinedAudioRecorder::Options options;
            options.systemSource = systemSource;
            options.mixer = [&](const std::optional<TrackInfo> &s, const std::optional<TrackInfo> &m,
                                const QString &output) {
                system = s;
                microphone = m;
                OfflineAlignMixer::mix(s, m, output);
            };
            CombinedAudioRecorder recorder({}, options);
            const std::uint64_t pressed = hostTimeNanos();
            await(recorder.start());
            const std::uint64_t started = hostTimeNanos();
            processEventsFor(300ms);
            ASSERT_TRUE(await(recorder.stop()));

            ASSERT_TRUE(system && system->startHostTime && microphone && microphone->startHostTime);
            for (const auto &[name, first] : {std::pair{"system", *system->startHostTime},
                                              std::pair{"microphone", *microphone->startHostTime}}) {
                EXPECT_LE(first, started + 1'000'000)
                    << name << " began " << (double(first) - double(pressed)) / 1e6 << " ms after the press, "
                    << "the start returned after " << double(started - pressed) / 1e6 << " ms";
            }
        }
    }
}
