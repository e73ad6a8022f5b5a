#include "recording/pulsecapturestream.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

namespace quendel {

namespace {

constexpr auto stopWaitLimit = std::chrono::milliseconds(400);

struct ServerInfoRequest {
    pa_threaded_mainloop *mainloop;
    QByteArray defaultSink;
};

struct SinkInfoRequest {
    pa_threaded_mainloop *mainloop;
    QByteArray monitor;
};

void storeServerInfo(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *request = static_cast<ServerInfoRequest *>(userdata);
    if (info && info->default_sink_name)
        request->defaultSink = info->default_sink_name;
    pa_threaded_mainloop_signal(request->mainloop, 0);
}

void storeSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *request = static_cast<SinkInfoRequest *>(userdata);
    if (eol == 0 && info && info->monitor_source_name)
        request->monitor = info->monitor_source_name;
    pa_threaded_mainloop_signal(request->mainloop, 0);
}

pa_sample_spec sampleSpec(const TrackAudioFormat &format)
{
    pa_sample_spec spec{};
    spec.format = format.sample == TrackAudioFormat::Sample::Float32 ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE;
    spec.rate = std::uint32_t(format.sampleRate);
    spec.channels = std::uint8_t(format.channels);
    return spec;
}

} // namespace

PulseCaptureStream::PulseCaptureStream(Options options)
    : m_options(std::move(options))
{
}

PulseCaptureStream::~PulseCaptureStream()
{
    stop();
}

void PulseCaptureStream::start(Receiver *receiver)
{
    if (m_mainloop)
        return;
    m_receiver = receiver;
    m_stopAt = 0;
    m_deliveredUntil = 0;
    m_framesRead = 0;
    m_startEstimateCount = 0;
    m_mainloop = pa_threaded_mainloop_new();
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Quendel");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "io.tarnelo.Quendel");
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_mainloop), "Quendel", properties);
    pa_proplist_free(properties);
    pa_context_set_state_callback(m_context, &PulseCaptureStream::onContextState, this);

    const auto fail = [this](Failure failure, const char *what) {
        QByteArray detail = what;
        if (m_context)
            detail += QByteArray(": ") + pa_strerror(pa_context_errno(m_context));
        teardownLocked();
        pa_threaded_mainloop_unlock(m_mainloop);
        pa_threaded_mainloop_stop(m_mainloop);
        pa_threaded_mainloop_free(m_mainloop);
        m_mainloop = nullptr;
        throw StartError(failure, detail);
    };

    pa_threaded_mainloop_lock(m_mainloop);
    if (pa_threaded_mainloop_start(m_mainloop) < 0)
        fail(Failure::ServerUnavailable, "no sound server thread");
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        fail(Failure::ServerUnavailable, "no sound server");
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            fail(Failure::ServerUnavailable, "no sound server");
        pa_threaded_mainloop_wait(m_mainloop);
    }

    const char *device = nullptr;
    switch (m_options.source) {
    case Source::DefaultInput:
        break;
    case Source::Named:
        m_sourceName = m_options.sourceName;
        device = m_sourceName.constData();
        break;
    case Source::DefaultOutputMonitor:
        m_sourceName = defaultOutputMonitor(&m_defaultSink);
        if (m_sourceName.isEmpty())
            fail(Failure::SourceUnavailable, "no default output");
        device = m_sourceName.constData();
        m_following = true;
        break;
    }

    const pa_sample_spec spec = sampleSpec(m_options.format);
    pa_proplist *streamProperties = pa_proplist_new();
    pa_proplist_sets(streamProperties, PA_PROP_MEDIA_ROLE, "production");
    pa_proplist_sets(streamProperties, "module-stream-restore.id", m_options.restoreId.constData());
    m_stream = pa_stream_new_with_proplist(m_context, m_options.streamName.constData(), &spec, nullptr,
                                           streamProperties);
    pa_proplist_free(streamProperties);
    if (!m_stream)
        fail(Failure::StreamRefused, "stream not created");
    pa_stream_set_state_callback(m_stream, &PulseCaptureStream::onStreamState, this);
    pa_stream_set_read_callback(m_stream, &PulseCaptureStream::onRead, this);

    pa_buffer_attr attributes{};
    attributes.maxlength = std::uint32_t(-1);
    attributes.fragsize = m_options.fragmentFrames * std::uint32_t(m_options.format.bytesPerFrame());
    attributes.tlength = attributes.prebuf = attributes.minreq = std::uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING
                                         | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(m_stream, device, &attributes, flags) < 0)
        fail(Failure::StreamRefused, "stream refused");
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state))
            fail(Failure::StreamRefused, "stream refused");
        pa_threaded_mainloop_wait(m_mainloop);
    }
    if (m_sourceName.isEmpty())
        m_sourceName = pa_stream_get_device_name(m_stream);

    if (m_following) {
        pa_context_set_subscribe_callback(
            m_context,
            [](pa_context *context, pa_subscription_event_type_t type, std::uint32_t index, void *self) {
                onServerEvent(context, int(type), index, self);
            },
            this);
        if (pa_operation *operation = pa_context_subscribe(m_context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
            pa_operation_unref(operation);
    }
    pa_threaded_mainloop_unlock(m_mainloop);
}

void PulseCaptureStream::stop()
{
    if (!m_mainloop)
        return;
    pa_threaded_mainloop_lock(m_mainloop);
    if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY) {
        // Audio reaches us one buffer late: wait for what was captured up to now, and cut there.
        m_stopAt = hostTimeNanos();
        const auto deadline = std::chrono::steady_clock::now() + stopWaitLimit;
        while (m_deliveredUntil < m_stopAt && pa_stream_get_state(m_stream) == PA_STREAM_READY
               && std::chrono::steady_clock::now() < deadline) {
            pa_threaded_mainloop_unlock(m_mainloop);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            pa_threaded_mainloop_lock(m_mainloop);
        }
    }
    teardownLocked();
    pa_threaded_mainloop_unlock(m_mainloop);
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
    m_mainloop = nullptr;
    m_receiver = nullptr;
}

void PulseCaptureStream::noteStartEstimate(std::uint64_t firstFrameTime)
{
    if (m_startEstimateCount >= m_startEstimates.size())
        return;
    const auto before = std::uint64_t(double(m_framesRead) * 1e9 / m_options.format.sampleRate);
    m_startEstimates[m_startEstimateCount++] = firstFrameTime - std::min(firstFrameTime, before);
}

std::optional<std::uint64_t> PulseCaptureStream::startTimeEstimate() const
{
    if (m_mainloop)
        pa_threaded_mainloop_lock(m_mainloop);
    std::array<std::uint64_t, 64> estimates = m_startEstimates;
    const std::size_t count = m_startEstimateCount;
    if (m_mainloop)
        pa_threaded_mainloop_unlock(m_mainloop);
    if (count == 0)
        return std::nullopt;
    const auto middle = estimates.begin() + std::ptrdiff_t(count / 2);
    std::nth_element(estimates.begin(), middle, estimates.begin() + std::ptrdiff_t(count));
    return *middle;
}

QByteArray PulseCaptureStream::currentSourceName() const
{
    if (!m_mainloop)
        return m_sourceName;
    pa_threaded_mainloop_lock(m_mainloop);
    const QByteArray name = m_sourceName;
    pa_threaded_mainloop_unlock(m_mainloop);
    return name;
}

void PulseCaptureStream::teardownLocked()
{
    if (m_stream) {
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    m_following = false;
}

void PulseCaptureStream::waitForOperation(pa_operation *operation)
{
    if (!operation)
        return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(m_mainloop);
    pa_operation_unref(operation);
}

QByteArray PulseCaptureStream::defaultOutputMonitor(QByteArray *sinkName)
{
    ServerInfoRequest server{m_mainloop, {}};
    waitForOperation(pa_context_get_server_info(m_context, &storeServerInfo, &server));
    *sinkName = server.defaultSink;
    if (server.defaultSink.isEmpty())
        return {};
    SinkInfoRequest sink{m_mainloop, {}};
    waitForOperation(pa_context_get_sink_info_by_name(m_context, server.defaultSink.constData(), &storeSinkInfo, &sink));
    return sink.monitor;
}

void PulseCaptureStream::onContextState(pa_context *, void *self)
{
    pa_threaded_mainloop_signal(static_cast<PulseCaptureStream *>(self)->m_mainloop, 0);
}

void PulseCaptureStream::onStreamState(pa_stream *, void *self)
{
    pa_threaded_mainloop_signal(static_cast<PulseCaptureStream *>(self)->m_mainloop, 0);
}

void PulseCaptureStream::onRead(pa_stream *stream, size_t, void *userdata)
{
    auto *self = static_cast<PulseCaptureStream *>(userdata);
    const std::uint32_t bytesPerFrame = std::uint32_t(self->m_options.format.bytesPerFrame());
    const double rate = self->m_options.format.sampleRate;
    while (pa_stream_readable_size(stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // The oldest unread frame was captured one stream latency ago.
        pa_usec_t latency = 0;
        int negative = 0;
        const std::uint64_t now = hostTimeNanos();
        if (pa_stream_get_latency(stream, &latency, &negative) < 0 || negative)
            latency = pa_bytes_to_usec(bytes, pa_stream_get_sample_spec(stream));
        const std::uint64_t firstFrameTime = now - std::min<std::uint64_t>(now, latency * 1000);
        auto frames = std::uint32_t(bytes / bytesPerFrame);
        if (self->m_stopAt != 0) {
            const std::uint64_t wanted = self->m_stopAt > firstFrameTime
                ? std::uint64_t(double(self->m_stopAt - firstFrameTime) * rate / 1e9)
                : 0;
            frames = std::uint32_t(std::min<std::uint64_t>(frames, wanted));
        }
        self->noteStartEstimate(firstFrameTime);
        if (frames > 0 && self->m_receiver) {
            if (data)
                self->m_receiver->receive(data, frames, firstFrameTime);
            else
                self->m_receiver->receiveSilence(frames, firstFrameTime);
        }
        self->m_deliveredUntil = firstFrameTime + std::uint64_t(double(bytes / bytesPerFrame) * 1e9 / rate);
        self->m_framesRead += bytes / bytesPerFrame;
        pa_stream_drop(stream);
    }
}

void PulseCaptureStream::onServerEvent(pa_context *context, int type, std::uint32_t, void *userdata)
{
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER)
        return;
    auto *self = static_cast<PulseCaptureStream *>(userdata);
    pa_operation *operation = pa_context_get_server_info(
        context,
        [](pa_context *context, const pa_server_info *info, void *userdata) {
            auto *self = static_cast<PulseCaptureStream *>(userdata);
            if (!self->m_following || !info || !info->default_sink_name || self->m_defaultSink == info->default_sink_name)
                return;
            self->m_defaultSink = info->default_sink_name;
            pa_operation *lookup = pa_context_get_sink_info_by_name(
                context, info->default_sink_name,
                [](pa_context *context, const pa_sink_info *sink, int eol, void *userdata) {
                    auto *self = static_cast<PulseCaptureStream *>(userdata);
                    if (eol != 0 || !sink || !sink->monitor_source_name || !self->m_stream)
                        return;
                    self->m_sourceName = sink->monitor_source_name;
                    if (pa_operation *move = pa_context_move_source_output_by_name(
                            context, pa_stream_get_index(self->m_stream), sink->monitor_source_name, nullptr, nullptr))
                        pa_operation_unref(move);
                },
                self);
            if (lookup)
                pa_operation_unref(lookup);
        },
        self);
    if (operation)
        pa_operation_unref(operation);
}

} // namespace quendel
