#pragma once

#include "recording/trackinfo.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <exception>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_operation;

namespace quendel {

/// One PulseAudio record stream on its own threaded main loop. Audio reaches a `Receiver` on the
/// loop's thread, stamped with the CLOCK_MONOTONIC time of its first frame (the time of the read
/// minus the stream's latency). A stream on the default output's monitor follows a change of
/// default output by moving itself to the new monitor.
class PulseCaptureStream {
public:
    enum class Source { DefaultInput, DefaultOutputMonitor, Named };

    struct Options {
        QByteArray streamName;
        /// Key under which the sound server remembers this stream's routing and volume.
        QByteArray restoreId;
        TrackAudioFormat format;
        Source source = Source::DefaultInput;
        QByteArray sourceName; // for `Source::Named`
        std::uint32_t fragmentFrames = 480;
    };

    /// Gets the audio, on the stream's thread; must neither block nor allocate.
    class Receiver {
    public:
        virtual ~Receiver() = default;
        virtual void receive(const void *frames, std::uint32_t frameCount, std::uint64_t firstFrameTime) = 0;
        /// A span the server could not deliver.
        virtual void receiveSilence(std::uint32_t frameCount, std::uint64_t firstFrameTime) = 0;
    };

    enum class Failure { ServerUnavailable, SourceUnavailable, StreamRefused };

    class StartError : public std::exception {
    public:
        StartError(Failure failure, QByteArray detail)
            : m_failure(failure)
            , m_detail(std::move(detail))
        {
        }
        Failure failure() const { return m_failure; }
        const char *what() const noexcept override { return m_detail.constData(); }

    private:
        Failure m_failure;
        QByteArray m_detail;
    };

    explicit PulseCaptureStream(Options options);
    ~PulseCaptureStream();
    PulseCaptureStream(const PulseCaptureStream &) = delete;
    PulseCaptureStream &operator=(const PulseCaptureStream &) = delete;

    /// Connects and starts the stream; returns once audio flows. Throws `StartError`, leaving
    /// nothing connected.
    void start(Receiver *receiver);
    /// Waits (briefly) until the audio captured up to now has arrived, then closes the stream;
    /// nothing reaches the receiver afterwards.
    void stop();

    /// The source the stream records from now.
    QByteArray currentSourceName() const;

    /// When the stream's first frame was captured: the median of what the first buffers say.
    /// The sound server's first timing reports are a few milliseconds off, so a single buffer's
    /// time would misalign two tracks. None before any audio arrived.
    std::optional<std::uint64_t> startTimeEstimate() const;

private:
    static void onContextState(pa_context *context, void *self);
    static void onStreamState(pa_stream *stream, void *self);
    static void onRead(pa_stream *stream, size_t bytes, void *self);
    static void onServerEvent(pa_context *context, int type, std::uint32_t index, void *self);

    QByteArray defaultOutputMonitor(QByteArray *sinkName);
    void waitForOperation(pa_operation *operation);
    void teardownLocked();
    void noteStartEstimate(std::uint64_t firstFrameTime);

    Options m_options;
    Receiver *m_receiver = nullptr;
    pa_threaded_mainloop *m_mainloop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    QByteArray m_sourceName;
    QByteArray m_defaultSink;
    bool m_following = false;
    std::uint64_t m_stopAt = 0;
    std::uint64_t m_deliveredUntil = 0;
    std::uint64_t m_framesRead = 0;
    std::array<std::uint64_t, 64> m_startEstimates{};
    std::size_t m_startEstimateCount = 0;
};

} // namespace quendel
