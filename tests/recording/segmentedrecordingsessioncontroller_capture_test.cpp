#include "audiofixtures.h"
#include "recording/recordingdestination.h"
#include "recording/segmentedrecordingsessioncontroller.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

TEST(SegmentedRecordingSessionCaptureTest, TwoTakesFinalizeIntoOneWaveOfBothLengths)
{
    QDir(recordingsFolderPath()).removeRecursively();
    SegmentedRecordingSessionController controller;
    await(controller.start());
    processEventsFor(400ms);
    await(controller.pause());
    await(controller.start());
    processEventsFor(600ms);
    await(controller.pause());
    const QStringList segments = controller.pausedSegmentPaths();
    ASSERT_EQ(segments.size(), 2);
    std::int64_t takes = 0;
    for (const QString &segment : segments) {
        const std::optional<AudioFileInfo> info = audioFileInfo(segment);
        ASSERT_TRUE(info);
        takes += info->frames;
    }

    const QString path = await(controller.finalize());

    const std::optional<AudioFileInfo> info = audioFileInfo(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->frames, takes);
    EXPECT_NEAR(double(info->frames), 48000.0, 4800.0);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->sampleRate, 48000);
    EXPECT_EQ(QDir(recordingsFolderPath()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}
