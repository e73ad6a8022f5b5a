#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QSocketNotifier;

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace quendel {

/// Plays one audio file or http(s) address on the desktop's sound server, at any rate from 0.5 to 2
/// with the pitch kept (the stream is time-stretched, not resampled). It reports what changed by
/// signals and never on a timer: a view that shows the position while playing reads `position()` as
/// often as it needs. Main thread.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { Paused, Playing };
    enum class Status {
        /// The media is being opened and its first samples decoded.
        Loading,
        /// Ready to play from `position()`.
        Loaded,
        /// Playback reached the end; `play()` starts over, a seek goes anywhere.
        EndOfMedia,
        /// The media cannot be played; `errorString()` says why.
        Invalid,
    };

    /// Starts opening `source` at once (paused, at 0, volume 1, rate 1).
    explicit AudioPlayer(const QUrl &source, QObject *parent = nullptr);
    ~AudioPlayer() override;

    const QUrl &source() const { return m_source; }
    State state() const { return m_state; }
    Status status() const { return m_status; }
    /// Empty while the media plays or can play.
    const QString &errorString() const { return m_error; }
    /// Milliseconds; 0 while unknown.
    qint64 duration() const { return m_duration; }
    /// Milliseconds: where playback stands now (read from the pipeline), or the target of a seek on its way.
    qint64 position() const;
    bool isSeekable() const { return m_seekable; }
    /// A seek is on its way; `positionChanged` follows when it arrives.
    bool isSeeking() const { return m_seekTarget.has_value(); }
    double playbackRate() const { return m_rate; }
    double volume() const { return m_volume; }

    /// Plays from `position()`; at the end of the media, from the start.
    void play();
    void pause();
    /// Moves to `milliseconds` (within 0 … duration), playing on when playing. A seek asked for while
    /// the media is still loading is made once it has loaded. `positionChanged` tells when it is there.
    void setPosition(qint64 milliseconds);
    /// Limited to 0.5 … 2; takes effect at once, pitch unchanged.
    void setPlaybackRate(double rate);
    /// Linear, 0 … 1.
    void setVolume(double volume);

Q_SIGNALS:
    void stateChanged(quendel::AudioPlayer::State state);
    void statusChanged(quendel::AudioPlayer::Status status);
    void durationChanged(qint64 milliseconds);
    /// A seek arrived, playback paused or ended: the position moved other than by playing on.
    void positionChanged(qint64 milliseconds);
    void seekableChanged(bool seekable);
    void errorOccurred(const QString &message);

private:
    void readBus();
    void handle(GstMessage *message);
    void prerolled();
    void reachEnd();
    void fail(const QString &message);
    void seekTo(qint64 milliseconds);
    std::optional<qint64> queriedPosition() const;
    void updateDuration();
    void setState(State state);
    void setStatus(Status status);

    QUrl m_source;
    GstElement *m_pipeline = nullptr;
    GstBus *m_bus = nullptr;
    std::unique_ptr<QSocketNotifier> m_busNotifier;
    State m_state = State::Paused;
    Status m_status = Status::Loading;
    QString m_error;
    qint64 m_duration = 0;
    bool m_seekable = false;
    double m_rate = 1.0;
    double m_volume = 1.0;
    /// Where the last seek goes, until the pipeline stands there.
    std::optional<qint64> m_seekTarget;
    /// A seek waits for the media to load.
    bool m_seekDeferred = false;
    qint64 m_lastPosition = 0;
};

} // namespace quendel
