#include "recording/segmentmerge.h"

#include "recording/plainsoundfile.h"
#include "recording/segmentedrecordingerror.h"

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace quendel {

namespace {

constexpr sf_count_t blockFrames = 8192;

struct FileCloser {
    void operator()(SNDFILE *file) const { sf_close(file); }
};
using File = std::unique_ptr<SNDFILE, FileCloser>;

struct ConverterDeleter {
    void operator()(SRC_STATE *state) const { src_delete(state); }
};
using Converter = std::unique_ptr<SRC_STATE, ConverterDeleter>;

[[noreturn]] void fail(SegmentedRecordingError::Kind kind)
{
    throw SegmentedRecordingError(kind);
}

// None when the file cannot be opened or holds no usable audio format.
File openSegment(const QString &path, SF_INFO &info)
{
    info = SF_INFO{};
    File file(openPlainSoundFile(path, SFM_READ, &info));
    if (!file || info.channels < 1 || info.samplerate < 1)
        return nullptr;
    return file;
}

// Each output channel takes the segment's channel of the same number, or its first channel when
// it has fewer; a mono output takes the average of all channels.
void mapChannels(const float *in, int inChannels, float *out, int outChannels, sf_count_t frames)
{
    for (sf_count_t i = 0; i < frames; ++i, in += inChannels, out += outChannels) {
        if (outChannels == 1 && inChannels > 1) {
            float sum = 0;
            for (int c = 0; c < inChannels; ++c)
                sum += in[c];
            out[0] = sum / float(inChannels);
            continue;
        }
        for (int c = 0; c < outChannels; ++c)
            out[c] = in[c < inChannels ? c : 0];
    }
}

void writeFrames(SNDFILE *output, const float *frames, sf_count_t count)
{
    if (count > 0 && sf_writef_float(output, frames, count) != count)
        fail(SegmentedRecordingError::concatFailed);
}

enum class SegmentRead { Whole, CutShort, Unreadable };

// Appends one segment to the output; throws only when the output cannot be written.
SegmentRead appendSegment(SNDFILE *output, const SegmentFormat &target, const QString &path)
{
    SF_INFO info;
    const File segment = openSegment(path, info);
    if (!segment)
        return SegmentRead::Unreadable;
    const int outChannels = target.channels;
    const bool sameRate = std::fabs(double(info.samplerate) - target.sampleRate) < 0.5;
    const double ratio = target.sampleRate / double(info.samplerate);
    Converter converter;
    if (!sameRate) {
        int status = 0;
        converter.reset(src_new(SRC_SINC_FASTEST, outChannels, &status));
        if (!converter)
            fail(SegmentedRecordingError::concatFailed);
    }
    std::vector<float> read(std::size_t(blockFrames) * std::size_t(info.channels));
    std::vector<float> mapped(std::size_t(blockFrames) * std::size_t(outChannels));
    const auto convertedFrames = long(std::ceil(double(blockFrames) * ratio)) + 256;
    std::vector<float> converted(converter ? std::size_t(convertedFrames) * std::size_t(outChannels) : 0);

    SegmentRead outcome = SegmentRead::Whole;
    for (;;) {
        sf_count_t n = sf_readf_float(segment.get(), read.data(), blockFrames);
        if (n < 0 || sf_error(segment.get()) != SF_ERR_NO_ERROR) {
            // What was read so far stays; the segment ends here.
            outcome = SegmentRead::CutShort;
            n = 0;
        }
        const float *frames = read.data();
        if (info.channels != outChannels) {
            mapChannels(read.data(), info.channels, mapped.data(), outChannels, n);
            frames = mapped.data();
        }
        if (!converter) {
            if (n == 0)
                return outcome;
            writeFrames(output, frames, n);
            continue;
        }
        // libsamplerate hands back short blocks: feed it until it has taken the block, and at
        // the end until it has nothing more to give.
        const bool end = n == 0;
        long used = 0;
        for (;;) {
            SRC_DATA data{};
            data.data_in = frames + std::size_t(used) * std::size_t(outChannels);
            data.input_frames = long(n) - used;
            data.data_out = converted.data();
            data.output_frames = convertedFrames;
            data.end_of_input = end ? 1 : 0;
            data.src_ratio = ratio;
            if (src_process(converter.get(), &data) != 0)
                fail(SegmentedRecordingError::concatFailed);
            used += data.input_frames_used;
            writeFrames(output, converted.data(), data.output_frames_gen);
            if (end ? data.output_frames_gen == 0 : used >= long(n))
                break;
        }
        if (end)
            return outcome;
    }
}

} // namespace

SegmentFormat readSegmentFormat(const QString &path)
{
    SF_INFO info;
    if (!openSegment(path, info))
        fail(SegmentedRecordingError::concatFailed);
    return SegmentFormat{double(info.samplerate), info.channels};
}

MergeLosses mergeSegments(const QStringList &segmentPaths, const QString &outputPath)
{
    if (segmentPaths.isEmpty())
        fail(SegmentedRecordingError::noAudioSegments);
    std::optional<SegmentFormat> first;
    for (const QString &segment : segmentPaths) {
        try {
            first = readSegmentFormat(segment);
            break;
        } catch (const SegmentedRecordingError &) {
        }
    }
    if (!first)
        fail(SegmentedRecordingError::concatFailed);
    const SegmentFormat target = *first;

    SF_INFO outputInfo{};
    outputInfo.samplerate = int(target.sampleRate);
    outputInfo.channels = target.channels;
    outputInfo.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
    const File output(openPlainSoundFile(outputPath, SFM_WRITE, &outputInfo));
    if (!output)
        fail(SegmentedRecordingError::concatFailed);
    // Plain WAVE unless the recording grows past 4 GiB.
    sf_command(output.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);

    MergeLosses losses;
    for (const QString &segment : segmentPaths) {
        switch (appendSegment(output.get(), target, segment)) {
        case SegmentRead::Whole:
            break;
        case SegmentRead::CutShort:
            losses.cutShort.append(segment);
            break;
        case SegmentRead::Unreadable:
            losses.lost.append(segment);
            break;
        }
    }
    return losses;
}

} // namespace quendel
