#pragma once

#include "core/cancellationtoken.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quendel {

class AccessTokenProviding;
class AudioPlayer;
class PlaybackPositionTicker;
class AuthenticatedTranscriptAudioResourceLoader;
class TranscriptAudioRelay;

/// Plays the audio of the transcript on show: a local file (the downloaded copy) or a remote
/// https address fetched with the signed-in user's token through the authenticated relay. It
/// publishes what the audio bar draws and takes its commands. Main thread.
class TranscriptAudioPlayerViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QUrl> loadedURL READ loadedURL NOTIFY loadedURLChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(double playbackSpeed READ playbackSpeed NOTIFY playbackSpeedChanged)
    Q_PROPERTY(QString volumeSymbolName READ volumeSymbolName NOTIFY volumeChanged)

public:
    static constexpr double defaultVolume = 0.85;
    /// The position's published step while no viewer asks for another, in seconds.
    static constexpr double defaultPositionResolution = 0.2;

    /// `authManager` and `network` (the API client's) must outlive the model.
    TranscriptAudioPlayerViewModel(AccessTokenProviding &authManager, QNetworkAccessManager &network,
                                   QObject *parent = nullptr);
    ~TranscriptAudioPlayerViewModel() override;

    const std::optional<QUrl> &loadedURL() const { return m_loadedURL; }
    bool isPlaying() const { return m_isPlaying; }
    /// Seconds; 0 while unknown.
    double duration() const { return m_duration; }
    /// Seconds.
    double position() const { return m_position; }
    double volume() const { return m_volume; }
    double playbackSpeed() const { return m_playbackSpeed; }
    QString volumeSymbolName() const { return volumeSymbolName(m_volume); }
    /// The speaker symbol for `volume`: slashed up to 0.001, then one, two or three waves up to
    /// 0.33, 0.66 and above.
    static QString volumeSymbolName(double volume);

    bool isScrubbing() const { return m_isScrubbing; }
    /// A preparation of `loadedURL` runs.
    bool isPreparing() const { return m_loadToken.has_value(); }
    /// The current player; null while nothing is prepared.
    AudioPlayer *player() const { return m_player.get(); }
    /// The player's item failed to load or play.
    bool hasFailedItem() const { return m_itemFailed; }

    /// Loads `url` (a local file or a remote https address) or, with none, unloads. Nothing happens
    /// when it is already loaded, unless `force`.
    void load(const std::optional<QUrl> &url, bool force = false);
    /// Pauses a playing player, starts a paused one, reloads a failed item and plays it, and with
    /// no player asks for playback once the address is prepared.
    void togglePlayback();
    /// Plays the prepared player, from the start when it stands at the end.
    void startPlayback();
    void beginScrubbing();
    /// Moves the shown position (within 0 … duration) while scrubbing; the player does not move.
    void updateScrubPosition(double seconds);
    /// Seeks to the shown position and resumes when playback ran before scrubbing.
    void endScrubbing();
    /// Moves the player to `seconds` (within 0 … duration); once there, publishes the position and
    /// plays when `resume`. A newer seek supersedes it.
    void seek(double seconds, bool resume);
    /// Limited to 0.5 … 2.0; applied at once while playing.
    void setPlaybackSpeed(double speed);
    /// Limited to 0 … 1; applied at once.
    void setVolume(double volume);
    /// The smallest change of `position` that its viewers show, in seconds (at least a fifth of a second):
    /// while playing, `position` is published each time playback crosses a multiple of it, and not more often.
    void setPositionResolution(double seconds);
    double positionResolution() const { return m_positionResolution; }

Q_SIGNALS:
    void loadedURLChanged();
    void isPlayingChanged();
    void durationChanged();
    void positionChanged();
    void volumeChanged();
    void playbackSpeedChanged();

private:
    struct PendingSeek {
        double target = 0;
        bool resume = false;
    };

    QCoro::Task<void> prepare(QUrl url, quint64 loadID, CancellationToken token);
    bool isCurrentLoad(const QUrl &url, quint64 loadID, const CancellationToken &token) const;
    void endLoad(quint64 loadID);
    void createPlayer(const QUrl &source);
    void finishPlayer();
    void tearDownPlayer();
    void tick(qint64 milliseconds);
    void updateDuration();
    void handlePlaybackEnd();
    void handlePlayerPosition(qint64 milliseconds);
    void reloadFailedItem();
    /// Reloads remote audio after a forced token refresh, whatever its outcome, and plays it.
    QCoro::Task<void> reloadAfterRefresh(QUrl url);

    void setIsPlaying(bool playing);
    void setDuration(double seconds);
    void setPosition(double seconds);

    AccessTokenProviding &m_authManager;
    QNetworkAccessManager &m_network;

    std::optional<QUrl> m_loadedURL;
    bool m_isPlaying = false;
    double m_duration = 0;
    double m_position = 0;
    double m_volume = defaultVolume;
    double m_playbackSpeed = 1.0;

    double m_positionResolution = defaultPositionResolution;

    std::unique_ptr<AudioPlayer> m_player;
    std::unique_ptr<PlaybackPositionTicker> m_ticker;
    std::unique_ptr<AuthenticatedTranscriptAudioResourceLoader> m_loader;
    std::unique_ptr<TranscriptAudioRelay> m_relay;
    std::optional<CancellationToken> m_loadToken;
    quint64 m_latestLoadID = 0;
    bool m_isScrubbing = false;
    bool m_shouldResumeAfterScrub = false;
    bool m_shouldAutoplayAfterLoad = false;
    bool m_itemFailed = false;
    std::optional<PendingSeek> m_pendingSeek;
};

} // namespace quendel
