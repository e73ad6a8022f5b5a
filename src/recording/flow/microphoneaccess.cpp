/*
 * Asks the PulseAudio server whether it has a usable input source and turns the answer into a
 * microphone authorization. The probe runs a private main loop: it connects, asks for the server's
 * default source, then lists the sources, and the callbacks record their findings in one Probe.
 * That work blocks, so both public methods submit it to the worker and await the future.
 */
#include "recording/flow/microphoneaccess.h"

#include <QCoro/QCoroFuture>
#include <pulse/pulseaudio.h>

namespace quendel {

namespace {

struct Probe {
    pa_mainloop *loop = nullptr;
    bool done = false;
    bool found = false;
    QByteArray defaultSource;
};

void sourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *probe = static_cast<Probe *>(userdata);
    // A non-zero eol closes the list and carries no source, so it only ends the wait.
    if (eol != 0) {
        probe->done = true;
        return;
    }
    // A monitor of an output is no microphone, unless it is what the user chose as default input.
    if (info && (info->monitor_of_sink == PA_INVALID_INDEX || probe->defaultSource == info->name))
        probe->found = true;
}

void serverInfo(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *probe = static_cast<Probe *>(userdata);
    if (info && info->default_source_name)
        probe->defaultSource = info->default_source_name;
    // Set even when no default source was named; otherwise runUntilDone would keep waiting.
    probe->done = true;
}

/// Runs `loop` until `probe.done` or the context fails; false on failure.
bool runUntilDone(pa_mainloop *loop, pa_context *context, Probe &probe)
{
    // One Probe serves both queries. Without this reset the second wait would return at once, with
    // found still false.
    probe.done = false;
    while (!probe.done) {
        if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
            return false;
        // A lost connection may mean the callback never comes, so the state is checked after each
        // turn.
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
            return false;
    }
    return true;
}

MicrophoneAuthorization probeSoundServer()
{
    pa_mainloop *loop = pa_mainloop_new();
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Quendel");
    MicrophoneAuthorization result = MicrophoneAuthorization::NotDetermined;
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        Probe probe;
        pa_context_state_t state = PA_CONTEXT_CONNECTING;
        while (state != PA_CONTEXT_READY && state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED) {
            if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
                break;
            state = pa_context_get_state(context);
        }
        if (state == PA_CONTEXT_READY) {
            // The default source must be known before the list is requested, because sourceInfo
            // compares names with it. Dropping the operation reference does not cancel the query.
            pa_operation_unref(pa_context_get_server_info(context, serverInfo, &probe));
            if (runUntilDone(loop, context, probe)) {
                pa_operation_unref(pa_context_get_source_info_list(context, sourceInfo, &probe));
                if (runUntilDone(loop, context, probe))
                    result = probe.found ? MicrophoneAuthorization::Authorized : MicrophoneAuthorization::Denied;
            }
        }
        pa_context_disconnect(context);
    }
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return result;
}

} // namespace

QCoro::Task<MicrophoneAuthorization> PulseMicrophoneAccess::authorizationStatus()
{
    const QFuture<MicrophoneAuthorization> probing = m_worker.submit(probeSoundServer);
    co_return co_await probing;
}

QCoro::Task<bool> PulseMicrophoneAccess::requestAccess()
{
    const QFuture<MicrophoneAuthorization> probing = m_worker.submit(probeSoundServer);
    // NotDetermined also gives true.
    co_return co_await probing != MicrophoneAuthorization::Denied;
}

} // namespace quendel
