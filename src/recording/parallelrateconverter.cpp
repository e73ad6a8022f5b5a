#include "recording/parallelrateconverter.h"

#include "recording/offlinealignmixerror.h"
#include "recording/polyphaseresampler.h"
#include "recording/trackfilereader.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace quendel {

namespace {

constexpr std::int64_t pieceSeconds = 5;
// A piece is at least this many margins long, so the margins (a whole step each, which is long for
// the fine ratios that correct a drifting clock) stay a small part of the work.
constexpr std::int64_t marginsPerPiece = 16;
// Input frames a piece reads before its start and after its end, at least: well beyond the reach
// of the converter's filter (a few dozen frames when converting up, as the mix does).
constexpr std::int64_t minimumMarginFrames = 1024;

struct ConverterDeleter {
    void operator()(SRC_STATE *state) const { src_delete(state); }
};

// Converts with libsamplerate all the input read for a piece into `out`; returns how many frames
// it made, the first one at the time of the first input frame.
std::int64_t convertWithLibsamplerate(std::size_t have, bool last, double ratio, SRC_STATE *converter, const float *in,
                                      float *out, std::size_t capacity)
{
    if (src_reset(converter) != 0)
        return 0;
    std::size_t produced = 0;
    std::size_t used = 0;
    for (;;) {
        SRC_DATA data{};
        data.data_in = in + used;
        data.input_frames = long(have - used);
        data.data_out = out + produced;
        data.output_frames = long(capacity - produced);
        data.end_of_input = last ? 1 : 0;
        data.src_ratio = ratio;
        if (src_process(converter, &data) != 0)
            return 0;
        used += std::size_t(data.input_frames_used);
        produced += std::size_t(data.output_frames_gen);
        if (data.output_frames_gen == 0 || produced == capacity)
            break;
    }
    return std::int64_t(produced);
}

// Converts input frames [start, end) of the file into `output`. The piece reads a margin before
// `start` and after `end`, as far as the file goes (past the ends of the range too: the filter then
// sees the same neighbourhood as in one pass, and a range converted on its own does not ring at
// its ends), and keeps the output frames that belong to [start, end): the polyphase filter makes
// only those, libsamplerate all of them. The piece that ends the file keeps all the converter
// gives. Both buffers are made for the longest piece, and their contents are always overwritten
// before they are read, so they are never cleared.
std::span<const float> convertPiece(std::int64_t start, std::int64_t end, std::int64_t marginFrames,
                                    std::int64_t sourceRate, std::int64_t targetRate, TrackFileReader &file,
                                    const PolyphaseResampler *filter, SRC_STATE *converter, float *in, float *out,
                                    std::size_t capacity)
{
    // What is read before `start` is a whole number of the rates' common step, so `start` falls on
    // a whole output frame.
    const std::int64_t step = sourceRate / std::gcd(sourceRate, targetRate);
    const std::int64_t readFrom = start - std::min(marginFrames, start / step * step);
    const std::int64_t readTo = std::min(file.frames(), end + marginFrames);
    const bool endsFile = readTo == file.frames();
    if (!file.seek(readFrom))
        return {};
    const std::size_t have = file.read(in, std::size_t(readTo - readFrom));

    const std::int64_t skip = (start - readFrom) * targetRate / sourceRate;
    const std::int64_t wanted = end == file.frames() ? std::numeric_limits<std::int64_t>::max()
                                                     : (end - start) * targetRate / sourceRate;
    const std::int64_t produced = filter ? filter->outputFrames(std::int64_t(have))
                                         : convertWithLibsamplerate(have, endsFile, double(targetRate) / double(sourceRate),
                                                                    converter, in, out, capacity);
    const auto first = std::min(skip, produced);
    const auto count = std::size_t(std::min(wanted, produced - first));
    if (!filter)
        return {out + first, count};
    filter->convert({in, have}, first, {out, count});
    return {out, count};
}

} // namespace

struct ParallelRateConverter::Worker {
    // What the reader and the worker share, guarded by the converter's mutex: pieces of this worker
    // converted, and handed out and let go again.
    std::int64_t converted = 0;
    std::int64_t released = 0;
    std::span<const float> results[2];
    // The worker's own; the outputs live as long as the converter, as the last pieces are read
    // after the worker has ended.
    std::unique_ptr<float[]> input;
    std::unique_ptr<float[]> outputs[2];
};

ParallelRateConverter::ParallelRateConverter(const QString &path, std::int64_t firstFrame, std::int64_t frames,
                                             int fileRate, std::int64_t sourceRate, std::int64_t targetRate)
    : m_firstFrame(firstFrame)
    , m_frames(frames)
    , m_sourceRate(sourceRate)
    , m_targetRate(targetRate)
    , m_filter(PolyphaseResampler::forRates(sourceRate, targetRate))
{
    // Pieces are whole multiples of the rates' common step, so each starts on a whole output frame.
    const std::int64_t step = sourceRate / std::gcd(sourceRate, targetRate);
    // The rates may be the terms of a fine ratio (48000 : 48009.6 as 5000 : 5001): seconds are
    // counted at the file's own rate.
    const std::int64_t margin = std::max(minimumMarginFrames, m_filter ? m_filter->reach() + 1 : 0);
    m_marginFrames = (margin + step - 1) / step * step;
    m_pieceFrames = std::max({std::int64_t(1), pieceSeconds * fileRate / step, marginsPerPiece * m_marginFrames / step})
        * step;
    // The last piece takes the rest of the range, and a rest within the margin of its end too.
    if (frames > 0)
        m_pieceCount = std::max<std::int64_t>(1, (frames - m_marginFrames + m_pieceFrames - 1) / m_pieceFrames);

    const auto workers = std::min<std::int64_t>(std::max(2u, std::thread::hardware_concurrency()), m_pieceCount);
    for (std::int64_t index = 0; index < workers; ++index)
        m_workers.push_back(std::make_unique<Worker>());
    for (std::size_t index = 0; index < m_workers.size(); ++index)
        m_threads.emplace_back([this, path, index] { work(path, index); });
}

ParallelRateConverter::~ParallelRateConverter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

ParallelRateConverter::Piece ParallelRateConverter::piece(std::int64_t index) const
{
    const bool last = index == m_pieceCount - 1;
    const std::int64_t start = m_firstFrame + index * m_pieceFrames;
    return {start, last ? m_firstFrame + m_frames : start + m_pieceFrames};
}

std::span<const float> ParallelRateConverter::nextPiece()
{
    std::unique_lock lock(m_mutex);
    if (m_holdsPiece) {
        ++m_workers[std::size_t((m_nextPiece - 1) % std::int64_t(m_workers.size()))]->released;
        m_holdsPiece = false;
        m_changed.notify_all();
    }
    while (m_nextPiece < m_pieceCount) {
        const std::int64_t index = m_nextPiece++;
        Worker &worker = *m_workers[std::size_t(index % std::int64_t(m_workers.size()))];
        const std::int64_t round = index / std::int64_t(m_workers.size());
        m_changed.wait(lock, [&] { return worker.converted > round; });
        const std::span<const float> result = worker.results[round % 2];
        if (!result.empty()) {
            m_holdsPiece = true;
            return result;
        }
        // A piece that could not be read or converted: let it go at once.
        ++worker.released;
        m_changed.notify_all();
    }
    return {};
}

void ParallelRateConverter::work(const QString &path, std::size_t workerIndex)
{
    Worker &worker = *m_workers[workerIndex];
    const auto workers = std::int64_t(m_workers.size());
    std::unique_ptr<TrackFileReader> file;
    try {
        file = std::make_unique<TrackFileReader>(path);
    } catch (const OfflineAlignMixError &) {
        // Its pieces come out empty.
    }
    int status = 0;
    const std::unique_ptr<SRC_STATE, ConverterDeleter> converter(m_filter ? nullptr
                                                                          : src_new(SRC_SINC_FASTEST, 1, &status));
    // The longest piece: the last one, up to a piece and a margin, with a margin either side.
    const auto inputCapacity = std::size_t(m_pieceFrames + 3 * m_marginFrames);
    const auto outputCapacity = std::size_t(std::ceil(double(inputCapacity) * double(m_targetRate) / double(m_sourceRate))) + 1024;
    worker.input = std::make_unique_for_overwrite<float[]>(inputCapacity);
    for (auto &output : worker.outputs)
        output = std::make_unique_for_overwrite<float[]>(outputCapacity);

    for (std::int64_t round = 0;; ++round) {
        const std::int64_t index = std::int64_t(workerIndex) + round * workers;
        if (index >= m_pieceCount)
            return;
        {
            // The output buffer this piece fills held the piece two rounds back: wait until it is let go.
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || worker.released >= round - 1; });
            if (m_stopping)
                return;
        }
        const Piece bounds = piece(index);
        const std::span<const float> result = file && (m_filter || converter)
            ? convertPiece(bounds.start, bounds.end, m_marginFrames, m_sourceRate, m_targetRate, *file,
                           m_filter.get(), converter.get(), worker.input.get(), worker.outputs[round % 2].get(),
                           outputCapacity)
            : std::span<const float>();
        {
            const std::lock_guard lock(m_mutex);
            worker.results[round % 2] = result;
            worker.converted = round + 1;
        }
        m_changed.notify_all();
    }
}

} // namespace quendel
