#pragma once

#include "logcapture.h"
#include "recording/trackinfo.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace quendel::test {

/// Interleaved float samples of a whole audio file, with its layout.
struct AudioData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;
    std::size_t frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
    float sample(std::size_t frame, int channel = 0) const { return samples[frame * std::size_t(channels) + std::size_t(channel)]; }
};

/// Writes `frames` frames whose samples come from `sample(frame, channel)`; CAF unless the path
/// ends in ".wav". Returns a `TrackInfo` for the file with no host times.
TrackInfo writeAudioFile(const QString &path, const TrackAudioFormat &format, std::size_t frames,
                         const std::function<float(std::size_t frame, int channel)> &sample);

/// A sine of `frequency` Hz and `amplitude` on every channel.
TrackInfo writeTone(const QString &path, const TrackAudioFormat &format, double seconds, double frequency,
                    double amplitude);

AudioData readAudioFile(const QString &path);

/// Format, layout and length of an audio file as libsndfile reads them; none when it cannot.
struct AudioFileInfo {
    int format = 0; // SF_FORMAT_… container and sample bits
    int channels = 0;
    int sampleRate = 0;
    std::int64_t frames = 0;
};
std::optional<AudioFileInfo> audioFileInfo(const QString &path);

/// The largest magnitude among the samples in [first, last) frames of channel `channel` (all
/// channels when -1).
float peak(const AudioData &audio, std::size_t first = 0, std::size_t last = SIZE_MAX, int channel = -1);

/// Frequency of the tone in channel 0, from the spacing of its zero crossings.
double toneFrequency(const AudioData &audio);

/// Frames [first, last) of `audio`.
AudioData excerpt(const AudioData &audio, std::size_t first, std::size_t last);

/// The first frame at or after `from` whose magnitude (any channel) exceeds `threshold`.
std::optional<std::size_t> firstFrameAbove(const AudioData &audio, float threshold, std::size_t from = 0);

/// A click heard by both tracks of a mix, at full height where they overlap and at half height
/// where only one of them has it: two tracks `d` frames apart show `d` frames of half height
/// before and after the overlap.
struct ClickInMix {
    std::size_t first = 0; // its first loud frame
    std::size_t overlapping = 0; // frames above `full`
    std::size_t halfHeight = 0; // frames above `half` but not `full`
};

/// The clicks of a mix: its stretches above `half` on channel 0, each with its overlap. A player
/// that falls behind on a loaded machine leaves a hole in a click: stretches that begin within
/// `joinWithin` frames of the one before are parts of it.
std::vector<ClickInMix> clicksInMix(const AudioData &mix, float half, float full, std::size_t joinWithin = 0);

/// The path of `name` in the temporary folder, kept to this process: test runs side by side on one
/// machine (suites of other checkouts) share that folder, and one's file rewritten or removed
/// under another's player makes that one fail.
QString processTempPath(const QString &name);

/// Plays a file into a sound server sink with `paplay`; waits, running the event loop, until it
/// has been played.
bool playInto(const QString &sink, const QString &path);

/// A file of `seconds` of silence, then a sine of `frequency` Hz and `amplitude` on every channel
/// for `toneSeconds`, then `seconds` of silence again.
void writeToneBurst(const QString &path, const TrackAudioFormat &format, double silenceSeconds, double toneSeconds,
                    double frequency, double amplitude);

/// Whether a capture of `source` on the current sound server gets its audio promptly: a null
/// sink runs with seconds of latency until a stream keeps it busy.
bool monitorDeliversPromptly(const char *source);

/// Runs a program to its end; true when it succeeded.
bool runCommand(const QString &program, const QStringList &arguments);

/// A module a test loads into the current sound server with `pactl load-module`, unloaded when it
/// goes, so that a shared server is left as it was found.
class LoadedModule {
public:
    explicit LoadedModule(const QStringList &moduleAndArguments);
    ~LoadedModule();
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;
    bool loaded() const { return !m_index.isEmpty(); }

private:
    QString m_index;
};

} // namespace quendel::test

