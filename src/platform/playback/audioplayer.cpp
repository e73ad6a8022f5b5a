/*
 * Drives a GStreamer playbin from Qt's event loop. Public calls change the pipeline at once or
 * leave a seek pending, and the pipeline answers later with bus messages that readBus() hands to
 * handle(), which updates status, duration and position. Two fields carry a seek across these
 * steps: m_seekTarget holds where it goes, and m_seekDeferred says it must still be issued when
 * the pipeline has prerolled.
 */
#include "platform/playback/audioplayer.h"

#include "core/applog.h"

#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <gst/gst.h>

namespace quendel {

namespace {

const QString playbackCategory = QStringLiteral("audio-player");

// playbin's GstPlayFlags: audio only, volume applied in software.
constexpr guint playAudio = 0x02;
constexpr guint playSoftVolume = 0x10;

bool gstreamerReady()
{
    // The initializer runs once per process, so a failed start is logged once and later players
    // get the same answer without another attempt.
    static const bool ready = [] {
        GError *error = nullptr;
        if (gst_init_check(nullptr, nullptr, &error))
            return true;
        log(QLatin1String("GStreamer did not start: ") + QString::fromUtf8(error ? error->message : "unknown error"),
            AppLogLevel::Error, playbackCategory);
        g_clear_error(&error);
        return false;
    }();
    return ready;
}

constexpr qint64 toMilliseconds(gint64 nanoseconds)
{
    return nanoseconds / gint64(GST_MSECOND);
}

} // namespace

AudioPlayer::AudioPlayer(const QUrl &source, QObject *parent)
    : QObject(parent)
    , m_source(source)
{
    if (gstreamerReady())
        m_pipeline = gst_element_factory_make("playbin", nullptr);
    if (!m_pipeline) {
        // Queued, because nobody can have connected to errorOccurred while the constructor still
        // runs.
        QMetaObject::invokeMethod(
            this, [this] { fail(QStringLiteral("The audio player of the system is missing.")); }, Qt::QueuedConnection);
        return;
    }
    // The factory hands out a floating reference; sinking it makes this object an owner, and the
    // destructor's unref matches it.
    gst_object_ref_sink(m_pipeline);
    const QByteArray uri = source.toString(QUrl::FullyEncoded).toUtf8();
    g_object_set(m_pipeline, "uri", uri.constData(), "flags", playAudio | playSoftVolume, nullptr);
    // Other rates are played by stretching time, so voices keep their pitch.
    if (GstElement *stretch = gst_element_factory_make("scaletempo", nullptr))
        g_object_set(m_pipeline, "audio-filter", stretch, nullptr);
    else
        log(QStringLiteral("No time-stretching element: other speeds change the pitch."), AppLogLevel::Warning,
            playbackCategory);

    m_bus = gst_element_get_bus(m_pipeline);
    // The bus says through a descriptor when it holds messages, so they are read on this thread.
    GPollFD descriptor{};
    gst_bus_get_pollfd(m_bus, &descriptor);
    m_busNotifier = std::make_unique<QSocketNotifier>(descriptor.fd, QSocketNotifier::Read);
    connect(m_busNotifier.get(), &QSocketNotifier::activated, this, &AudioPlayer::readBus);
    // Pausing makes playbin open the source and decode up to the first samples. The ASYNC_DONE
    // that follows leads to prerolled(), which ends Loading.
    gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
}

AudioPlayer::~AudioPlayer()
{
    // The notifier goes first because it watches a descriptor belonging to the bus. The pipeline
    // must then reach NULL before its last reference is dropped.
    m_busNotifier.reset();
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_bus);
        gst_object_unref(m_pipeline);
    }
}

qint64 AudioPlayer::position() const
{
    // A pending target wins over the pipeline's reading, which may still be the old place. At the
    // end the pipeline has been let go, so the duration stands in for a reading.
    if (m_seekTarget)
        return *m_seekTarget;
    if (m_status == Status::EndOfMedia)
        return m_duration;
    return queriedPosition().value_or(m_lastPosition);
}

std::optional<qint64> AudioPlayer::queriedPosition() const
{
    gint64 nanoseconds = 0;
    if (m_status == Status::Invalid || !m_pipeline
        || !gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &nanoseconds) || nanoseconds < 0)
        return std::nullopt;
    return toMilliseconds(nanoseconds);
}

void AudioPlayer::play()
{
    if (m_status == Status::Invalid)
        return;
    if (m_status == Status::EndOfMedia)
        seekTo(0);
    // After the end, seekTo(0) has only stored its target and asked for a preroll; prerolled()
    // issues the seek itself when ASYNC_DONE arrives.
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    setState(State::Playing);
}

void AudioPlayer::pause()
{
    if (m_state != State::Playing)
        return;
    gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    setState(State::Paused);
    m_lastPosition = position();
    Q_EMIT positionChanged(m_lastPosition);
}

void AudioPlayer::setPosition(qint64 milliseconds)
{
    if (m_status == Status::Invalid)
        return;
    // With a duration of 60000, 75000 becomes 60000 and -5 becomes 0. While the duration is
    // unknown only the lower bound holds, and prerolled() clamps a deferred target again.
    const qint64 target = std::clamp<qint64>(milliseconds, 0, m_duration > 0 ? m_duration : std::max<qint64>(milliseconds, 0));
    if (m_status == Status::Loading) {
        m_seekTarget = target;
        m_seekDeferred = true;
        return;
    }
    seekTo(target);
}

void AudioPlayer::setPlaybackRate(double rate)
{
    const double limited = std::clamp(rate, 0.5, 2.0);
    // Compared after limiting, so asking for 3.0 while already at 2.0 causes no seek.
    if (limited == m_rate)
        return;
    m_rate = limited;
    // A rate is part of a segment: it takes a seek to where playback stands.
    switch (m_status) {
    case Status::Loading:
        // prerolled() issues a deferred seek only if there is a target, so 0 is stored to carry
        // the rate unless setPosition() has already chosen a place.
        m_seekTarget = m_seekTarget.value_or(0);
        m_seekDeferred = true;
        break;
    case Status::Loaded:
        // position() gives the target of a seek still on its way, so changing the rate midway does
        // not lose that seek.
        seekTo(position());
        break;
    case Status::EndOfMedia:
    case Status::Invalid:
        // The next start from the beginning carries the rate.
        break;
    }
}

void AudioPlayer::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_pipeline)
        g_object_set(m_pipeline, "volume", m_volume, nullptr);
}

void AudioPlayer::seekTo(qint64 milliseconds)
{
    // Each call overwrites the target, so of several seeks asked for during a preroll only the
    // last is issued.
    m_seekTarget = milliseconds;
    // While the pipeline prerolls again the seek waits for it.
    if (m_seekDeferred)
        return;
    if (m_status == Status::EndOfMedia) {
        // The pipeline was let go at the end: it opens the sound server's stream again, and the seek follows.
        setStatus(Status::Loaded);
        m_seekDeferred = true;
        gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
        return;
    }
    // A flushing seek prerolls the pipeline again and so ends in ASYNC_DONE, which is how
    // prerolled() learns of its arrival. Milliseconds are scaled to nanoseconds: 1500 becomes
    // 1500000000.
    const bool accepted = gst_element_seek(m_pipeline, m_rate, GST_FORMAT_TIME,
                                           GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                                           gint64(milliseconds) * gint64(GST_MSECOND), GST_SEEK_TYPE_NONE, 0);
    // No ASYNC_DONE follows a refused seek. If the target stayed, isSeeking() would remain true
    // and position() would keep returning it.
    if (!accepted) {
        m_seekTarget.reset();
        Q_EMIT positionChanged(position());
    }
}

void AudioPlayer::readBus()
{
    // A listener may delete the player during handle(). The pointer then turns null and ends the
    // loop before m_bus is read again; the message is a local reference and is still released.
    QPointer<AudioPlayer> self(this);
    while (self && m_bus) {
        GstMessage *message = gst_bus_pop(m_bus);
        if (!message)
            break;
        handle(message);
        gst_message_unref(message);
    }
}

void AudioPlayer::handle(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text = QString::fromUtf8(error ? error->message : "unknown error");
        g_clear_error(&error);
        fail(text);
        break;
    }
    case GST_MESSAGE_EOS:
        reachEnd();
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(m_pipeline))
            prerolled();
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        updateDuration();
        break;
    default:
        break;
    }
}

void AudioPlayer::prerolled()
{
    if (m_status == Status::Invalid)
        return;
    if (m_status == Status::Loading) {
        updateDuration();
        GstQuery *query = gst_query_new_seeking(GST_FORMAT_TIME);
        gboolean seekable = false;
        // If the query fails, seekable stays false.
        if (gst_element_query(m_pipeline, query))
            gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
        gst_query_unref(query);
        setStatus(Status::Loaded);
        if (bool(seekable) != m_seekable) {
            m_seekable = seekable;
            Q_EMIT seekableChanged(m_seekable);
        }
    } else {
        updateDuration();
    }
    // The flag is cleared before seekTo(), which would otherwise return early because of it. The
    // duration may be known only now: a stored target of 90000 in a 60000 medium becomes 60000.
    if (std::exchange(m_seekDeferred, false) && m_seekTarget) {
        seekTo(std::clamp<qint64>(*m_seekTarget, 0, m_duration > 0 ? m_duration : *m_seekTarget));
        return;
    }
    // Prerolled after a seek: the pipeline stands at its target.
    const std::optional<qint64> target = std::exchange(m_seekTarget, std::nullopt);
    // The pipeline's own reading comes first, then the seek's target, then the last known
    // position.
    m_lastPosition = queriedPosition().value_or(target.value_or(m_lastPosition));
    Q_EMIT positionChanged(m_lastPosition);
}

void AudioPlayer::reachEnd()
{
    // Kept paused after the end, the sound server's sink can come back from a seek with its clock wrapped
    // around to a reading thousands of hours ahead that never moves again, so playback would hold still and
    // never end: at the end the pipeline lets the sink go, and a seek or play opens it anew.
    updateDuration();
    gst_element_set_state(m_pipeline, GST_STATE_READY);
    m_seekTarget.reset();
    m_lastPosition = m_duration;
    setState(State::Paused);
    setStatus(Status::EndOfMedia);
    Q_EMIT positionChanged(m_lastPosition);
}

void AudioPlayer::fail(const QString &message)
{
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
    // Set before the status changes, so a listener to statusChanged can already read
    // errorString().
    m_error = message;
    m_seekTarget.reset();
    m_seekDeferred = false;
    setState(State::Paused);
    setStatus(Status::Invalid);
    Q_EMIT errorOccurred(message);
}

void AudioPlayer::updateDuration()
{
    gint64 nanoseconds = 0;
    // A failed or zero answer keeps the duration known so far.
    if (!m_pipeline || !gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &nanoseconds) || nanoseconds <= 0)
        return;
    const qint64 milliseconds = toMilliseconds(nanoseconds);
    if (milliseconds == m_duration)
        return;
    m_duration = milliseconds;
    Q_EMIT durationChanged(m_duration);
}

void AudioPlayer::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void AudioPlayer::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged(status);
}

} // namespace quendel
