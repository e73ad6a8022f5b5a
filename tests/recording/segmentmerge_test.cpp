/*
 * Runs mergeSegments on small audio files made in a temporary folder and reads the merged file
 * back to check frame counts, format and sample values. The cases cover joining in list order,
 * converting a segment to the first one's format, reporting segments that could not be used, and
 * refusing links. A merge that yields nothing throws a SegmentedRecordingError, while one that
 * loses only some segments returns them in MergeLosses. The last test ties each listed error kind
 * to its localization key and text.
 */
#include "audiofixtures.h"
#include "recording/segmentedrecordingerror.h"
#include "recording/segmentmerge.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>

using namespace quendel;
using namespace quendel::test;

namespace {

const TrackAudioFormat stereo48k{48000.0, 2, TrackAudioFormat::Sample::Float32};

class SegmentMergeTest : public ::testing::Test {
protected:
    QString file(const char *name) const { return folder.filePath(QString::fromUtf8(name)); }
    // Must stay declared before output: members are initialized in declaration order, and output's
    // initializer calls file(), which reads this folder.
    QTemporaryDir folder;
    QString output = file("merged.wav");
};

// Turns the exception into a value that EXPECT_EQ can compare. When nothing is thrown, the
// fallback return equals a kind some cases expect, so it is ADD_FAILURE that makes the test fail
// then, not the comparison.
SegmentedRecordingError::Kind mergeError(const QStringList &segments, const QString &output)
{
    try {
        mergeSegments(segments, output);
    } catch (const SegmentedRecordingError &error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error";
    return SegmentedRecordingError::concatFailed;
}

} // namespace

TEST_F(SegmentMergeTest, OutputIsTheSegmentsInOrderAndAZeroFrameSegmentAddsNothing)
{
    // A ramp whose second channel is negated, so that swapped channels or a shifted start would
    // show: frame 1500 is 1500 / 3000 = 0.5 on channel 0 and -0.5 on channel 1.
    writeAudioFile(file("a.wav"), stereo48k, 3000, [](std::size_t i, int c) { return float(i) / 3000.0f * (c ? -1 : 1); });
    writeAudioFile(file("empty.wav"), stereo48k, 0, {});
    writeAudioFile(file("b.wav"), stereo48k, 5000, [](std::size_t, int) { return 0.25f; });

    mergeSegments({file("a.wav"), file("empty.wav"), file("b.wav")}, output);

    const std::optional<AudioFileInfo> info = audioFileInfo(output);
    ASSERT_TRUE(info);
    // 3000 + 0 + 5000 frames.
    EXPECT_EQ(info->frames, 8000);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->sampleRate, 48000);
    // The mask drops the container bits, leaving only the sample encoding to compare.
    EXPECT_EQ(info->format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    const AudioData merged = readAudioFile(output);
    EXPECT_FLOAT_EQ(merged.sample(1500, 0), 0.5f);
    EXPECT_FLOAT_EQ(merged.sample(1500, 1), -0.5f);
    // Frame 3000 is the first one of b.wav, directly behind the last of a.wav: the empty segment
    // between them leaves no gap.
    EXPECT_FLOAT_EQ(merged.sample(3000, 0), 0.25f);
    EXPECT_FLOAT_EQ(merged.sample(7999, 1), 0.25f);
}

// A segment in another format is converted to the first one's instead of making the recording
// unsendable.
TEST_F(SegmentMergeTest, SegmentOfAnotherRateAndChannelCountIsConverted)
{
    writeTone(file("a.wav"), stereo48k, 0.5, 1000, 0.5);
    // Differs from the first segment in rate, channel count and sample type at once.
    writeTone(file("b.wav"), TrackAudioFormat{44100.0, 1, TrackAudioFormat::Sample::Int16}, 1.0, 1000, 0.5);

    mergeSegments({file("a.wav"), file("b.wav")}, output);

    const AudioData merged = readAudioFile(output);
    EXPECT_EQ(merged.sampleRate, 48000);
    ASSERT_EQ(merged.channels, 2);
    // Half a second at 48000 Hz is 24000 frames, and the second segment's one second becomes 48000
    // at the output rate, not its own 44100. Rounding in the conversion may shift the total by a
    // frame or two.
    EXPECT_NEAR(double(merged.frames()), 24000 + 48000, 2);
    AudioData second = merged;
    // Samples are interleaved, two to a frame, hence the factor 2. Starting at frame 25000 skips
    // the first segment's 24000 frames and 1000 more, and the last 1000 are dropped too, so the
    // seam and the end of the conversion do not disturb the measurement.
    second.samples.assign(merged.samples.begin() + 2 * 25000, merged.samples.end() - 2 * 1000);
    // Had the samples been copied without resampling, the tone would come out at 1000 * 48000 /
    // 44100, about 1088 Hz.
    EXPECT_NEAR(toneFrequency(second), 1000.0, 1.0);
    EXPECT_NEAR(peak(second, 0, SIZE_MAX, 1), 0.5, 0.01);
}

TEST_F(SegmentMergeTest, Failures)
{
    writeTone(file("a.wav"), stereo48k, 0.1, 440, 0.5);
    // An empty list has a kind of its own; a list in which no segment can be read is concatFailed,
    // as the next two cases show.
    EXPECT_EQ(mergeError({}, output), SegmentedRecordingError::noAudioSegments);
    EXPECT_EQ(mergeError({file("missing.wav")}, output), SegmentedRecordingError::concatFailed);
    EXPECT_EQ(mergeError({file("missing.wav"), file("also-missing.wav")}, output), SegmentedRecordingError::concatFailed);
    // The segment is readable here, so the failure comes from the output, whose folder does not
    // exist.
    EXPECT_EQ(mergeError({file("a.wav")}, file("no/folder/merged.wav")), SegmentedRecordingError::concatFailed);
}

// One lost segment must not cost the others: it is left out and reported.
TEST_F(SegmentMergeTest, UnreadableSegmentsAreLeftOutAndReported)
{
    writeAudioFile(file("a.wav"), stereo48k, 3000, [](std::size_t, int) { return 0.25f; });
    QFile garbage(file("garbage.wav"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The file exists and starts like a WAV file, so it is lost because of its content, unlike
    // missing.wav, which cannot be opened at all.
    garbage.write("RIFF....not audio");
    garbage.close();
    writeAudioFile(file("c.wav"), stereo48k, 2000, [](std::size_t, int) { return -0.5f; });

    // A lost segment comes first and another sits between the good ones, so neither position may
    // stop the merge.
    const MergeLosses losses = mergeSegments({file("missing.wav"), file("a.wav"), file("garbage.wav"), file("c.wav")}, output);

    // Losses keep the order of the input list. The extra parentheses stop the macro from splitting
    // its arguments at the comma inside the braces.
    EXPECT_EQ(losses.lost, (QStringList{file("missing.wav"), file("garbage.wav")}));
    EXPECT_TRUE(losses.cutShort.isEmpty());
    const AudioData merged = readAudioFile(output);
    ASSERT_EQ(merged.frames(), 5000u);
    // Frame 2999 is the last of a.wav and 3000 the first of c.wav, so no silence stands in for the
    // garbage between them.
    EXPECT_FLOAT_EQ(merged.sample(2999, 0), 0.25f);
    EXPECT_FLOAT_EQ(merged.sample(3000, 1), -0.5f);
}

// The recordings folder may hold what someone else put there: a segment that is a link (to a
// recording outside) is not read, and an output that is a link is not written through.
TEST_F(SegmentMergeTest, LinksAreNeitherReadNorWrittenThrough)
{
    QTemporaryDir outside;
    const QString elsewhere = outside.filePath(QStringLiteral("private.wav"));
    writeAudioFile(elsewhere, stereo48k, 4000, [](std::size_t, int) { return 0.75f; });
    writeAudioFile(file("a.wav"), stereo48k, 3000, [](std::size_t, int) { return 0.25f; });
    ASSERT_TRUE(QFile::link(elsewhere, file("linked.wav")));

    const MergeLosses losses = mergeSegments({file("a.wav"), file("linked.wav")}, output);
    EXPECT_EQ(losses.lost, QStringList{file("linked.wav")});
    // Reading through the link would have given 3000 + 4000 = 7000 frames.
    EXPECT_EQ(readAudioFile(output).frames(), 3000u);

    ASSERT_TRUE(QFile::link(elsewhere, file("linkedoutput.wav")));
    EXPECT_EQ(mergeError({file("a.wav")}, file("linkedoutput.wav")), SegmentedRecordingError::concatFailed);
    // Had the merge written through the link, this file would now hold the 3000 frames of a.wav.
    EXPECT_EQ(readAudioFile(elsewhere).frames(), 4000u);
}

TEST(SegmentedRecordingErrorTest, KeysAndTexts)
{
    // One row per kind. Nothing enumerates the kinds, so a new one is covered only once a row is
    // added by hand.
    const struct {
        SegmentedRecordingError::Kind kind;
        const char *key;
        const char *text;
    } cases[] = {
        {SegmentedRecordingError::alreadyFinalized, "recording.error.already_finalized",
         "This recording session has already been finalized."},
        {SegmentedRecordingError::notRecording, "recording.error.not_recording", "Recording is not currently running."},
        {SegmentedRecordingError::segmentFinalizationFailed, "recording.error.segment_finalization_failed",
         "Unable to finalize the current recording segment."},
        {SegmentedRecordingError::noAudioSegments, "recording.error.no_audio_segments",
         "No audio was captured for this session."},
        {SegmentedRecordingError::segmentFormatMismatch, "recording.error.segment_format_mismatch",
         "Paused segments used incompatible audio formats and could not be merged."},
        {SegmentedRecordingError::concatFailed, "recording.error.concat_failed",
         "Unable to merge paused recording segments into one output file."},
    };
    for (const auto &c : cases) {
        const SegmentedRecordingError error(c.kind);
        EXPECT_EQ(error.localizationKey(), QString::fromUtf8(c.key));
        EXPECT_EQ(error.text(), QString::fromUtf8(c.text));
    }
}
