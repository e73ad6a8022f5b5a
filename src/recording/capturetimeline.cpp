#include "recording/capturetimeline.h"

#include "core/applog.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>
#include <cstring>

namespace quendel {

namespace {

// Silence and held audio are handed on in pieces of at most this many frames.
constexpr std::uint64_t piece = 1u << 20;
// A correction below this (in frames) is noise, not a shift.
constexpr std::int64_t noticeableFrames = 24;
// Held audio is placed once the latest estimates of its start agree with the earliest ones kept
// this closely (more than the reports' own wander): the reports of a device that was idle until
// the stream came can take seconds to settle, moving all the while.
constexpr std::int64_t settledNanos = 3'000'000;
// Reads come a buffer apart, and later when the machine is busy: reports within this of what they
// say are taken for right.
constexpr std::int64_t readsAgreeNanos = 50'000'000;
// Audio that flows steadily has reads that say one start to within this.
constexpr std::int64_t steadyReadsNanos = 10'000'000;
// Audio never overlaps audio captured before it: after a switch from an output of high latency
// (a headset's 170 ms) to a low one, the new stretch's first frames were captured while the old
// one's last were, and what overlaps is dropped, so that the track stays on the host clock. Held
// audio whose reports had not settled when its hold ended gives up no more than this on them.
constexpr double mostDroppedUnsettledSeconds = 0.05;

QString millisecondsText(double frames, double rate)
{
    return QString::number(frames / rate * 1000.0, 'f', 1);
}

QString causeText(CaptureTimeline::Discontinuity kind)
{
    switch (kind) {
    case CaptureTimeline::Discontinuity::Moved: return QStringLiteral("a move to another device");
    case CaptureTimeline::Discontinuity::Rerouted: return QStringLiteral("switching to another device");
    case CaptureTimeline::Discontinuity::Reconnected: break;
    }
    return QStringLiteral("reconnecting");
}

} // namespace

CaptureTimeline::CaptureTimeline(QByteArray streamName, double sampleRate, std::uint32_t bytesPerFrame,
                                 std::chrono::milliseconds holdSpan, std::chrono::milliseconds moveHoldSpan)
    : m_streamName(std::move(streamName))
    , m_rate(sampleRate)
    , m_bytesPerFrame(bytesPerFrame)
    , m_holdSpan(holdSpan)
    , m_moveHoldSpan(moveHoldSpan)
    // Room for the hold and a margin: the reads that land while it ends.
    , m_holdCapacity(std::size_t(sampleRate * (double(std::max(holdSpan, moveHoldSpan).count()) / 1000.0 + 0.5)))
    , m_held(new std::byte[m_holdCapacity * bytesPerFrame])
{
}

void CaptureTimeline::reset()
{
    m_frames = 0;
    m_startCount = 0;
    m_startClosed = false;
    m_recentCount = 0;
    m_latencyCount = 0;
    m_holding = false;
    m_heldFrames = 0;
    m_holdCount = 0;
    m_device.clear();
    restartClockFit();
}

std::uint64_t CaptureTimeline::nanosFor(std::uint64_t frames) const
{
    return std::uint64_t(double(frames) * 1e9 / m_rate);
}

template <std::size_t N>
std::int64_t CaptureTimeline::median(std::array<std::int64_t, N> estimates, std::size_t count)
{
    count = std::min(count, N);
    const auto middle = estimates.begin() + std::ptrdiff_t(count / 2);
    std::nth_element(estimates.begin(), middle, estimates.begin() + std::ptrdiff_t(count));
    return *middle;
}

std::optional<std::uint64_t> CaptureTimeline::startTimeEstimate() const
{
    if (m_startCount == 0)
        return std::nullopt;
    return std::uint64_t(std::max<std::int64_t>(0, median(m_startEstimates, m_startCount)));
}

void CaptureTimeline::beginHold(Discontinuity kind, PulseCaptureStream::Receiver *receiver)
{
    // A move before the track has its start (as when the server places a new stream) has nothing
    // to re-anchor against: the start's median takes the new device's reports in.
    if (kind == Discontinuity::Moved && m_recentCount < window && !m_holding)
        return;
    // A discontinuity while holding ends the audio held so far: no more reports of it will come,
    // so it is placed now on its own, and what follows is placed on its own reports.
    release(receiver);
    m_holding = true;
    m_startClosed = true;
    m_discontinuity = kind;
    m_holdUntil = 0;
    m_heldFrames = 0;
    m_holdCount = 0;
}

void CaptureTimeline::restartClockFit()
{
    m_pointCount = 0;
    m_passesPerPoint = firstPassesPerPoint;
    m_passesSincePoint = 0;
    m_spanStarts[0] = 0;
    m_spanDevices[0] = m_device;
    m_spanHostTimes[0].reset();
    m_spanCount = 1;
}

void CaptureTimeline::noteDevice(const char *name)
{
    m_device = QByteArray(name);
    // Audio held now goes with the device it came from, into a stretch of its own when placed; a
    // stretch with nothing of its own yet is the new device's.
    if (!m_holding && (m_pointCount == 0 || m_pointSpans[m_pointCount - 1] != m_spanCount - 1))
        m_spanDevices[m_spanCount - 1] = m_device;
}

void CaptureTimeline::beginSpan(std::optional<std::uint64_t> hostTime)
{
    m_passesSincePoint = 0;
    // So many device changes in one take are not told apart any more: the last stretch goes on,
    // of no one device once another joins it.
    if (m_spanCount == mostSpans) {
        if (m_spanDevices[m_spanCount - 1] != m_device)
            m_spanDevices[m_spanCount - 1].clear();
        return;
    }
    // A stretch that got no point yet is no clock of its own: this one starts in its place, unless
    // it has its place on the take's clock.
    if ((m_pointCount != 0 && m_pointSpans[m_pointCount - 1] == m_spanCount - 1) || m_spanHostTimes[m_spanCount - 1])
        ++m_spanCount;
    m_spanStarts[m_spanCount - 1] = m_frames;
    m_spanDevices[m_spanCount - 1] = m_device;
    m_spanHostTimes[m_spanCount - 1] = m_spanCount > 1 ? hostTime : std::nullopt;
}

void CaptureTimeline::deliver(PulseCaptureStream::Receiver *receiver, const void *data, std::uint32_t frames,
                              std::uint64_t firstFrameTime, std::uint64_t now)
{
    if (m_holding && m_heldFrames + frames > m_holdCapacity)
        release(receiver);
    if (!m_holding) {
        m_lastRead = now;
        m_latencies[m_latencyCount++ % window] = std::int64_t(now) - std::int64_t(firstFrameTime);
        pass(receiver, data, frames, firstFrameTime);
        return;
    }
    // The reports settle some time after audio flows again, however long that took.
    if (m_heldFrames == 0) {
        const auto span = m_discontinuity == Discontinuity::Moved ? m_moveHoldSpan : m_holdSpan;
        m_holdUntil = now + std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(span).count());
    }
    std::byte *target = m_held.get() + m_heldFrames * m_bytesPerFrame;
    if (data)
        std::memcpy(target, data, std::size_t(frames) * m_bytesPerFrame);
    else
        std::memset(target, 0, std::size_t(frames) * m_bytesPerFrame);
    m_holdReads[m_holdCount % window] = std::int64_t(now) - std::int64_t(nanosFor(m_heldFrames));
    m_holdEstimates[m_holdCount++ % window] = std::int64_t(firstFrameTime) - std::int64_t(nanosFor(m_heldFrames));
    m_lastHeldRead = now;
    m_heldFrames += frames;
    if (now >= m_holdUntil && holdSettled(m_holdEstimates, settledNanos))
        release(receiver);
}

bool CaptureTimeline::holdSettled(const Estimates &estimates, std::int64_t within) const
{
    const std::size_t count = std::min(m_holdCount, window);
    if (count < 2 * settleRun)
        return false;
    return std::abs(heldStartEstimate(estimates, 0) - heldStartEstimate(estimates, count - settleRun)) <= within;
}

std::int64_t CaptureTimeline::heldStart() const
{
    // Ended before its time (by another loss, or the stop), a hold after a reconnection has only
    // reports that may be far off: a third of a second early, or late where none came yet. The
    // reads are on time (give or take a buffer and the scheduler), and the server that came back is
    // the same device, with the latency the stream had before. Settled reports that agree with the
    // reads are the more precise.
    // On the reports, all that are kept; only a hold that filled up while they still moved takes
    // the latest of them, unless the audio flowed steadily all the while and they are still far
    // from its reads: then the reports are what moves (a stream moved onto a device that was idle
    // can be told a latency that falls by seconds while its audio comes on time), and the reads say
    // where it belongs. Nearer, the reports are the more precise, on a busy machine above all.
    const bool settled = holdSettled(m_holdEstimates, settledNanos);
    const bool timeIsUp = m_lastHeldRead >= m_holdUntil;
    const std::int64_t onReports =
        timeIsUp && !settled ? heldStartEstimate(m_holdEstimates, 0) : median(m_holdEstimates, m_holdCount);
    if (m_latencyCount == 0)
        return onReports;
    const std::int64_t onReads = median(m_holdReads, m_holdCount) - median(m_latencies, m_latencyCount);
    if (m_discontinuity == Discontinuity::Reconnected && !timeIsUp) {
        if (!settled || std::abs(onReports - onReads) > readsAgreeNanos)
            return onReads;
    }
    if (timeIsUp && !settled && holdSettled(m_holdReads, steadyReadsNanos)
        && std::abs(onReports - onReads) > readsAgreeNanos)
        return onReads;
    return onReports;
}

std::int64_t CaptureTimeline::heldStartEstimate(const Estimates &estimates, std::size_t skipLatest) const
{
    const std::size_t count = std::min(m_holdCount - std::min(m_holdCount, skipLatest), settleRun);
    std::array<std::int64_t, settleRun> latest{};
    for (std::size_t i = 0; i < count; ++i)
        latest[i] = estimates[(m_holdCount - skipLatest - count + i) % window];
    return median(latest, count);
}

void CaptureTimeline::release(PulseCaptureStream::Receiver *receiver)
{
    if (!m_holding)
        return;
    m_holding = false;
    if (m_heldFrames == 0)
        return;
    const std::int64_t heldStart = this->heldStart();
    std::int64_t shift = 0; // frames: silence before the held audio, or (negative) frames that overlap
    if (m_recentCount > 0) {
        const std::int64_t trackStart = median(m_recent, m_recentCount);
        const auto wanted = std::int64_t(double(heldStart - trackStart) * m_rate / 1e9);
        shift = wanted - std::int64_t(m_frames);
        if (std::abs(shift) < noticeableFrames)
            shift = 0;
    }
    const std::uint64_t overlap = shift < 0 ? std::uint64_t(-shift) : 0;
    // Audio of the new stretch was captured after the old one's last read, and the old one reached
    // past that by its latency (a headset's 170 ms): so much overlap, and some reads' worth, is
    // explained. The reports of an output that comes back after a pause can put its audio seconds
    // early, and audio is not given up on them.
    const bool settled = holdSettled(m_holdEstimates, settledNanos);
    const std::int64_t ahead = m_recentCount > 0
        ? median(m_recent, m_recentCount) + std::int64_t(nanosFor(m_frames)) - std::int64_t(m_lastRead)
        : std::int64_t(0);
    const auto explained = std::uint64_t(double(std::max<std::int64_t>(0, ahead) + readsAgreeNanos) * m_rate / 1e9);
    const bool trusted = settled && overlap <= explained;
    const std::uint64_t mostDropped =
        trusted ? m_heldFrames : std::min(explained, std::uint64_t(m_rate * mostDroppedUnsettledSeconds));
    const std::uint64_t dropped = std::min({overlap, m_heldFrames, mostDropped});
    const std::uint64_t silence = shift > 0 ? std::uint64_t(shift) : 0;
    const QString name = QString::fromUtf8(m_streamName);
    const QString where = QString::number(double(m_frames) / m_rate, 'f', 2);
    if (m_discontinuity == Discontinuity::Reconnected && silence > 0) {
        logAsync(QStringLiteral("Gap in %1 while the sound server was away: %2 s from %3 s on, kept as silence.")
                     .arg(name, QString::number(double(silence) / m_rate, 'f', 3), where),
                 AppLogLevel::Warning, QStringLiteral("recording"));
    } else if (silence > 0) {
        logAsync(QStringLiteral("%1 after %2 at %3 s: a gap of %4 ms kept as silence.")
                     .arg(name, causeText(m_discontinuity), where, millisecondsText(double(silence), m_rate)),
                 AppLogLevel::Info, QStringLiteral("recording"));
    } else if (overlap > 0) {
        const QString reason = !settled ? QStringLiteral("as they have not settled")
            : !trusted                    ? QStringLiteral("more than the output's latency explains")
                                          : QStringLiteral("more than was held");
        const QString kept = dropped < overlap
            ? QStringLiteral(" (the reports say %1 ms; the rest is kept: %2)")
                  .arg(millisecondsText(double(overlap), m_rate), reason)
            : QString();
        logAsync(QStringLiteral("%1 after %2 at %3 s: %4 ms of overlapping audio dropped%5.")
                     .arg(name, causeText(m_discontinuity), where, millisecondsText(double(dropped), m_rate), kept),
                 AppLogLevel::Info, QStringLiteral("recording"));
    }
    const auto heldAt = std::uint64_t(std::max<std::int64_t>(0, heldStart));
    std::uint64_t at = heldAt - std::min(nanosFor(silence), heldAt);
    for (std::uint64_t left = silence; left > 0;) {
        const std::uint64_t n = std::min(left, piece);
        pass(receiver, nullptr, std::uint32_t(n), at);
        at += nanosFor(n);
        left -= n;
    }
    // Another device, or the same one anew: a clock of its own from here on. Its first reports
    // may be off by some milliseconds, so it is not held to the line of the stretch before; that
    // took its place from the settled reports above.
    // Placed where its reports say, it is put there on the take's clock (see `ClockSpan`), so
    // that no error of the stretches before it carries over.
    const bool placed = settled && (trusted || overlap == 0) && m_recentCount > 0;
    beginSpan(placed ? std::optional<std::uint64_t>(heldAt + nanosFor(dropped)) : std::nullopt);
    for (std::uint64_t from = dropped; from < m_heldFrames;) {
        const std::uint64_t n = std::min(m_heldFrames - from, piece);
        pass(receiver, m_held.get() + from * m_bytesPerFrame, std::uint32_t(n), heldAt + nanosFor(from));
        from += n;
    }
    m_heldFrames = 0;
    m_holdCount = 0;
}

void CaptureTimeline::notePoint()
{
    // The latest estimates since the point before: the last `count` of the ring.
    const std::size_t count = std::min(m_passesSincePoint, window);
    Estimates latest{};
    for (std::size_t i = 0; i < count; ++i)
        latest[i] = m_recent[(m_recentCount - count + i) % window];
    const std::uint64_t from = m_pointFrames[(m_recentCount - count) % window];
    m_passesSincePoint = 0;
    if (m_pointCount == fitCapacity) {
        for (std::size_t i = 0; i < fitCapacity / 2; ++i) {
            m_points[i] = m_points[2 * i];
            m_pointSpans[i] = m_pointSpans[2 * i];
        }
        m_pointCount = fitCapacity / 2;
        m_passesPerPoint *= 2;
    }
    m_points[m_pointCount] = ClockFit::Point{double(from), double(m_frames), double(median(latest, count))};
    m_pointSpans[m_pointCount++] = std::uint8_t(m_spanCount - 1);
}

std::vector<ClockSpan> CaptureTimeline::clockSpans() const
{
    std::vector<ClockSpan> spans;
    std::size_t from = 0;
    for (std::size_t span = 0; span < m_spanCount; ++span) {
        std::size_t to = from;
        while (to < m_pointCount && m_pointSpans[to] == span)
            ++to;
        std::vector<ClockSpan> fitted = ClockFit::fit({m_points.get() + from, to - from}, m_spanStarts[span], m_rate);
        for (ClockSpan &piece : fitted)
            piece.device = m_spanDevices[span];
        fitted.front().hostTime = m_spanHostTimes[span];
        spans.insert(spans.end(), fitted.begin(), fitted.end());
        from = to;
    }
    return spans;
}

void CaptureTimeline::pass(PulseCaptureStream::Receiver *receiver, const void *data, std::uint32_t frames,
                           std::uint64_t firstFrameTime)
{
    const std::int64_t estimate = std::int64_t(firstFrameTime) - std::int64_t(nanosFor(m_frames));
    if (m_startCount < startWindow && !m_startClosed)
        m_startEstimates[m_startCount++] = estimate;
    m_pointFrames[m_recentCount % window] = m_frames;
    m_recent[m_recentCount++ % window] = estimate;
    if (++m_passesSincePoint >= m_passesPerPoint)
        notePoint();
    if (receiver && frames > 0) {
        if (data)
            receiver->receive(data, frames, firstFrameTime);
        else
            receiver->receiveSilence(frames, firstFrameTime);
    }
    m_frames += frames;
}

} // namespace quendel
