/*
 * Mixes a system track and a microphone track into one float sound file with the same signal on
 * both channels. Both are opened as resamplers to a common rate, and silence goes in front of the
 * one that started later. Each block is then summed to mono, passed through the limiter and
 * collected in a stereo buffer that is written in large pieces. The readers must be opened before
 * the pads and the length are computed, because a track that cannot be read is left out of both.
 * Failure to write, or to read either track, ends in an OfflineAlignMixError.
 */
#include "recording/offlinealignmixer.h"

#include "core/applog.h"
#include "recording/deviceclockrates.h"
#include "recording/offlinealignmixerror.h"
#include "recording/plainsoundfile.h"
#include "recording/peaklimiter.h"
#include "recording/trackresampler.h"

#include <QStringList>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

namespace quendel {

namespace {

constexpr std::size_t blockFrames = 2048;
constexpr std::size_t writeFrames = 32 * 1024;
// About 1/√2, or -3 dB, per track: two full-scale tracks in step add up to about 1.41, which the
// limiter then has to bring down.
constexpr float channelGain = 0.70710677f;
// How far the limiter looks ahead: the length of its gain ramps.
constexpr double limiterSeconds = 0.02;

double nominalRate(const std::optional<TrackInfo> &track)
{
    // A missing track also yields 8000, so the result says nothing about whether the track exists;
    // mix() checks that separately.
    return track ? std::max(track->format.sampleRate, 8000.0) : 8000.0;
}

// The rate the track really ran at by the host clock, for the log only: 480480 frames in 10 s give
// 48048. Without two ordered times and at least one frame there is nothing to divide.
QString measuredRateText(const std::optional<TrackInfo> &track)
{
    if (!track || !track->startHostTime || !track->endHostTime || *track->startHostTime >= *track->endHostTime
        || track->totalFrames == 0)
        return QStringLiteral("none");
    const double seconds = double(*track->endHostTime - *track->startHostTime) / 1e9;
    return QString::number(std::llround(double(track->totalFrames) / seconds));
}

// The rates the spans of the track are converted from, in order.
QString usedRateText(const std::optional<TrackInfo> &track, double nominal)
{
    QStringList rates;
    for (const ClockSpan &span : track ? track->clockSpans : std::vector<ClockSpan>()) {
        // Compared as text, so neighbouring spans whose rates look the same at two decimals appear
        // once. A span without a rate of its own counts as nominal.
        const QString rate = span.rate ? QString::number(*span.rate, 'f', 2) : QString::number(qint64(nominal));
        if (rates.isEmpty() || rates.back() != rate)
            rates.push_back(rate);
    }
    return rates.isEmpty() ? QString::number(qint64(nominal)) : rates.join(QLatin1Char(','));
}

// One input of the mix: its reader (none once it has ended or when it could not be read) and the
// silence still to go in front of it.
struct MixInput {
    std::unique_ptr<TrackResampler> reader;
    std::int64_t pad = 0;

    // A track that was never opened is done from the start, since pads() gives no silence when
    // either track is missing.
    bool isDone() const { return !reader && pad == 0; }

    // Adds to what is in `mono`, so the caller must clear the block first. Silence is used up
    // before the reader is touched: with a pad of 3000 and blocks of 2048, the first call adds
    // nothing and the second starts reading at index 952.
    void addTo(float *mono, std::size_t frames)
    {
        const auto silent = std::size_t(std::min<std::int64_t>(pad, std::int64_t(frames)));
        pad -= std::int64_t(silent);
        for (std::size_t done = silent; reader && done < frames;) {
            const std::span<const float> samples = reader->next(frames - done);
            // An empty result marks the end of the track; dropping the reader leaves the rest of
            // this block and all later ones to the other input.
            if (samples.empty()) {
                reader.reset();
                return;
            }
            float *out = mono + done;
            for (std::size_t i = 0; i < samples.size(); ++i)
                out[i] += samples[i] * channelGain;
            done += samples.size();
        }
    }
};

std::unique_ptr<TrackResampler> openTrack(const std::optional<TrackInfo> &track, double targetRate,
                                          const QString &name, std::optional<OfflineAlignMixError> &failure)
{
    if (!track)
        return nullptr; // the recorder has said why

    try {
        return std::make_unique<TrackResampler>(*track, targetRate, blockFrames);
    } catch (const OfflineAlignMixError &error) {
        log(QStringLiteral("Unable to read the %1 track (%2); mixing the other track alone.").arg(name, error.defaultText()),
            AppLogLevel::Error, QStringLiteral("recording"));
        // Keeps the first error, which mix() throws only when the other track cannot be read
        // either.
        if (!failure)
            failure = error;
        return nullptr;
    }
}

} // namespace

std::int64_t OfflineAlignMixer::convertFrameCount(std::uint64_t frames, double sourceRate, double targetRate)
{
    // The negated comparison also turns away a NaN rate. Otherwise 44100 frames at 44100 Hz become
    // 48000 at 48000 Hz.
    if (frames == 0 || !(sourceRate > 0))
        return 0;
    return std::llround(double(frames) * targetRate / sourceRate);
}

OfflineAlignMixer::Pads OfflineAlignMixer::pads(const std::optional<TrackInfo> &system,
                                                const std::optional<TrackInfo> &microphone, double targetRate)
{
    Pads pads;
    if (!system || !microphone || !system->startHostTime || !microphone->startHostTime)
        return pads;
    // Both times are made signed before subtracting, so a microphone that started first gives a
    // negative difference. One that started 250 ms after the system track gives 0.25 * 48000 =
    // 12000 frames of silence before the microphone; without both times, the tracks simply start
    // together.
    const std::int64_t difference = std::int64_t(*microphone->startHostTime) - std::int64_t(*system->startHostTime);
    const std::int64_t frames = std::llround(double(std::llabs(difference)) / 1e9 * targetRate);
    if (difference > 0)
        pads.microphone = frames;
    else if (difference < 0)
        pads.system = frames;
    return pads;
}

void OfflineAlignMixer::mix(const std::optional<TrackInfo> &systemTrack, const std::optional<TrackInfo> &microphoneTrack,
                            const QString &outputPath)
{
    // Local copies, so that whatever shareDeviceClockRates() changes is seen through the
    // references below and the caller's tracks stay as they were.
    std::optional<TrackInfo> tracks[2] = {systemTrack, microphoneTrack};
    shareDeviceClockRates(tracks);
    const std::optional<TrackInfo> &system = tracks[0];
    const std::optional<TrackInfo> &microphone = tracks[1];
    const double systemNominal = nominalRate(system);
    const double microphoneNominal = nominalRate(microphone);
    // The higher rate wins, so 44100 and 48000 give 48000. A missing track counts as 0 here, not
    // as the 8000 that nominalRate() returns for it.
    const double target = std::max(system ? systemNominal : 0.0, microphone ? microphoneNominal : 0.0);
    const double outputRate = target > 0 ? target : 48000.0;

    SF_INFO outputInfo{};
    outputInfo.samplerate = int(outputRate);
    outputInfo.channels = 2;
    outputInfo.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
    SNDFILE *output = openPlainSoundFile(outputPath, SFM_WRITE, &outputInfo);
    if (!output)
        throw OfflineAlignMixError(OfflineAlignMixError::outputCreateFailed, sf_error(nullptr));
    // Plain WAVE unless the mix grows past 4 GiB.
    sf_command(output, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // Closes the file on every way out, including the exceptions thrown below.
    const auto closeOutput = std::unique_ptr<SNDFILE, int (*)(SNDFILE *)>(output, &sf_close);

    // A track that cannot be read takes no part: neither in the alignment nor in the length.
    std::optional<OfflineAlignMixError> failure;
    MixInput inputs[2];
    inputs[0].reader = openTrack(system, outputRate, QStringLiteral("system"), failure);
    inputs[1].reader = openTrack(microphone, outputRate, QStringLiteral("microphone"), failure);
    // `failure` is empty when neither track was given at all, hence the fallback error.
    if (!inputs[0].reader && !inputs[1].reader)
        throw failure.value_or(OfflineAlignMixError(OfflineAlignMixError::fileOpenFailed, 0));
    const std::optional<TrackInfo> systemUsed = inputs[0].reader ? system : std::nullopt;
    const std::optional<TrackInfo> microphoneUsed = inputs[1].reader ? microphone : std::nullopt;

    const Pads pads = OfflineAlignMixer::pads(systemUsed, microphoneUsed, outputRate);
    inputs[0].pad = pads.system;
    inputs[1].pad = pads.microphone;
    const std::int64_t systemLength = inputs[0].reader ? inputs[0].reader->length() : 0;
    const std::int64_t microphoneLength = inputs[1].reader ? inputs[1].reader->length() : 0;
    // The mix lasts until the later end: 480000 system frames against 12000 of silence plus 470000
    // of microphone make 482000.
    const std::int64_t total = std::max(pads.system + systemLength, pads.microphone + microphoneLength);
    if (total == 0)
        return;

    log(QStringLiteral("Offline mix rates - system nominal=%1 measured=%2 used=%3; mic nominal=%4 measured=%5 "
                       "used=%6; target=%7. Pads - system=%8 frames, mic=%9 frames.")
            .arg(QString::number(qint64(systemNominal)), measuredRateText(system), usedRateText(system, systemNominal),
                 QString::number(qint64(microphoneNominal)), measuredRateText(microphone),
                 usedRateText(microphone, microphoneNominal), QString::number(qint64(outputRate)),
                 QString::number(pads.system), QString::number(pads.microphone)),
        AppLogLevel::Info, QStringLiteral("recording"));

    for (const auto &[track, name] : {std::pair{&system, "system"}, std::pair{&microphone, "mic"}}) {
        if (!*track || (*track)->clockSpans.size() < 2)
            continue;
        // Where the track's clock changed (a new device, or a step by so many milliseconds).
        QStringList changes;
        for (const ClockSpan &span : (*track)->clockSpans) {
            // A span starting at frame 96000 of a 48000 Hz track reads "2.00 s", and a step of
            // 12500000 ns adds "(+12.5 ms)". Negative numbers bring their own sign.
            QString change = QString::number(double(span.firstFrame) / (*track)->format.sampleRate, 'f', 2) + QStringLiteral(" s");
            if (span.stepNanos != 0)
                change += QStringLiteral(" (%1%2 ms)").arg(span.stepNanos > 0 ? QStringLiteral("+") : QString(),
                                                          QString::number(double(span.stepNanos) / 1e6, 'f', 1));
            changes.push_back(change);
        }
        // The first span is where the track begins, not a change, so it is skipped.
        log(QStringLiteral("The %1 track's timing changes at %2.")
                .arg(QString::fromUtf8(name), changes.mid(1).join(QStringLiteral(", "))),
            AppLogLevel::Info, QStringLiteral("recording"));
    }

    // Two loud tracks can add up past full scale: a limiter keeps the mix within it, without the
    // distortion of clipping.
    const auto lookAhead = std::size_t(std::lround(outputRate * limiterSeconds));
    PeakLimiter limiter(lookAhead);
    std::vector<float> mono(blockFrames);
    // Sized for the longer of a block and the look-ahead: at 48000 Hz the look-ahead is 960
    // frames, but at 192000 Hz it is 3840 and exceeds the block.
    std::vector<float> limited(std::max(blockFrames, lookAhead));
    // The mix goes out in large writes: one system call per block would cost as much as the mixing.
    std::vector<float> stereo(std::max(writeFrames, limited.size()) * 2);
    std::size_t held = 0;
    // A short write counts as a failure too, as on a full disk.
    const auto flush = [&] {
        if (held > 0 && sf_writef_float(output, stereo.data(), sf_count_t(held)) != sf_count_t(held))
            throw OfflineAlignMixError(OfflineAlignMixError::outputCreateFailed, sf_error(output));
        held = 0;
    };
    const auto write = [&](std::size_t frames) {
        // After a flush the frames fit in any case, because `stereo` has room for at least
        // everything `limited` can hold. `held` counts frames, each of which takes two floats.
        if (2 * (held + frames) > stereo.size())
            flush();
        float *out = stereo.data() + 2 * held;
        for (std::size_t i = 0; i < frames; ++i)
            out[2 * i] = out[2 * i + 1] = limited[i];
        held += frames;
    };
    for (std::int64_t position = 0; position < total;) {
        const auto n = std::size_t(std::min<std::int64_t>(total - position, std::int64_t(blockFrames)));
        std::fill(mono.begin(), mono.begin() + std::ptrdiff_t(n), 0.0f);
        for (MixInput &input : inputs)
            input.addTo(mono.data(), n);
        write(limiter.process(mono.data(), n, limited.data()));
        // Advances by the frames mixed, not by those the limiter returned, which may lag behind
        // because of its look-ahead.
        position += std::int64_t(n);
        // Stops early when both readers ran out before the length they had announced, instead of
        // filling up with silence.
        if (inputs[0].isDone() && inputs[1].isDone())
            break;
    }
    // The limiter's remaining frames must enter the buffer before the last flush, or the end of
    // the mix would never reach the file.
    write(limiter.finish(limited.data()));
    flush();
    if (limiter.hasLimited())
        log(QStringLiteral("The mix peaked at %1, past full scale; a limiter kept it within full scale.")
                .arg(QString::number(double(limiter.inputPeak()), 'f', 3)),
            AppLogLevel::Warning, QStringLiteral("recording"));
}

} // namespace quendel
