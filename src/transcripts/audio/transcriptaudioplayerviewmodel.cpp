#include "transcripts/audio/transcriptaudioplayerviewmodel.h"

#include "api/accesstokenproviding.h"
#include "core/applog.h"
#include "core/error.h"
#include "platform/playback/audioplayer.h"
#include "platform/playback/playbackpositionticker.h"
#include "transcripts/audio/authenticatedtranscriptaudioresourceloader.h"
#include "transcripts/audio/transcriptaudiorelay.h"

#include <QHostAddress>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace quendel {

namespace {

const QString audioCategory = QStringLiteral("audio-player");
constexpr double restartMargin = 0.05;
constexpr double restartMinimumDuration = 0.2;
/// How close a reported position must come to a seek's target to count as its completion.
constexpr double seekArrivalTolerance = 0.25;

QString addressText(const std::optional<QUrl> &url)
{
    return url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("none");
}

/// Remote audio carries the user's token: https only, plain http only to this machine.
bool mayCarryToken(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

qint64 milliseconds(double seconds)
{
    return qint64(std::llround(seconds * 1000.0));
}

QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return errorText(failure);
    }
}

} // namespace

TranscriptAudioPlayerViewModel::TranscriptAudioPlayerViewModel(AccessTokenProviding &authManager,
                                                               QNetworkAccessManager &network, QObject *parent)
    : QObject(parent)
    , m_authManager(authManager)
    , m_network(network)
{
}

TranscriptAudioPlayerViewModel::~TranscriptAudioPlayerViewModel()
{
    tearDownPlayer();
}

QString TranscriptAudioPlayerViewModel::volumeSymbolName(double volume)
{
    if (volume <= 0.001)
        return QStringLiteral("speaker.slash.fill");
    if (volume <= 0.33)
        return QStringLiteral("speaker.wave.1.fill");
    if (volume <= 0.66)
        return QStringLiteral("speaker.wave.2.fill");
    return QStringLiteral("speaker.wave.3.fill");
}

void TranscriptAudioPlayerViewModel::load(const std::optional<QUrl> &url, bool force)
{
    if (!force && url == m_loadedURL)
        return;
    tearDownPlayer();
    const bool addressChanged = m_loadedURL != url;
    m_loadedURL = url;
    if (addressChanged)
        Q_EMIT loadedURLChanged();
    setDuration(0);
    setPosition(0);
    setIsPlaying(false);
    m_isScrubbing = false;
    m_shouldResumeAfterScrub = false;
    if (!url)
        return;

    const quint64 loadID = ++m_latestLoadID;
    m_loadToken.emplace();
    prepare(*url, loadID, *m_loadToken);
}

bool TranscriptAudioPlayerViewModel::isCurrentLoad(const QUrl &url, quint64 loadID,
                                                    const CancellationToken &token) const
{
    return !token.isCancelled() && m_latestLoadID == loadID && m_loadedURL == url;
}

void TranscriptAudioPlayerViewModel::endLoad(quint64 loadID)
{
    if (m_latestLoadID == loadID)
        m_loadToken.reset();
}

QCoro::Task<void> TranscriptAudioPlayerViewModel::prepare(QUrl url, quint64 loadID, CancellationToken token)
{
    QPointer<TranscriptAudioPlayerViewModel> self(this);
    if (!isCurrentLoad(url, loadID, token))
        co_return;

    if (url.isLocalFile()) {
        m_loader.reset();
        m_relay.reset();
        createPlayer(url);
        finishPlayer();
        log(QLatin1String("Transcript audio player prepared from local file. path=") + url.toLocalFile(),
            AppLogLevel::Info, audioCategory);
        endLoad(loadID);
        co_return;
    }

    std::exception_ptr failure;
    QString accessToken;
    if (!mayCarryToken(url)) {
        failure = std::make_exception_ptr(TransportError(0, QStringLiteral("The audio address is not secure."), false));
    } else {
        try {
            auto task = m_authManager.validAccessToken();
            accessToken = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    if (!isCurrentLoad(url, loadID, token)) {
        endLoad(loadID);
        co_return;
    }
    if (!failure) {
        auto loader = std::make_unique<AuthenticatedTranscriptAudioResourceLoader>(
            url,
            AuthenticatedTranscriptAudioResourceLoader::Headers{
                {QByteArrayLiteral("Authorization"), "Bearer " + accessToken.toUtf8()},
                {QByteArrayLiteral("Accept"), QByteArrayLiteral("audio/ogg,*/*;q=0.9")}},
            m_network);
        auto relay = std::make_unique<TranscriptAudioRelay>(*loader, url.fileName());
        if (relay->listen()) {
            m_loader = std::move(loader);
            m_relay = std::move(relay);
        } else {
            failure = std::make_exception_ptr(
                TransportError(0, QStringLiteral("No local port is free for the audio stream."), false));
        }
    }
    if (failure) {
        m_shouldAutoplayAfterLoad = false;
        if (!isCancellation(failure))
            log(QLatin1String("Failed to prepare transcript audio stream. url=") + url.toString(QUrl::FullyEncoded)
                    + QLatin1String(" error=") + failureText(failure),
                AppLogLevel::Warning, audioCategory);
        endLoad(loadID);
        co_return;
    }
    createPlayer(m_relay->url());
    finishPlayer();
    log(QLatin1String("Transcript audio player prepared with authenticated stream. url=")
            + url.toString(QUrl::FullyEncoded) + QLatin1String(" headers=Authorization,Accept"),
        AppLogLevel::Info, audioCategory);
    endLoad(loadID);
}

void TranscriptAudioPlayerViewModel::createPlayer(const QUrl &source)
{
    m_player = std::make_unique<AudioPlayer>(source);
    m_player->setVolume(m_volume);
    m_itemFailed = false;
    AudioPlayer *player = m_player.get();
    m_ticker = std::make_unique<PlaybackPositionTicker>(*player, milliseconds(m_positionResolution));
    connect(m_ticker.get(), &PlaybackPositionTicker::ticked, this, &TranscriptAudioPlayerViewModel::tick);
    connect(player, &AudioPlayer::durationChanged, this, &TranscriptAudioPlayerViewModel::updateDuration);
    connect(player, &AudioPlayer::positionChanged, this, &TranscriptAudioPlayerViewModel::handlePlayerPosition);
    connect(player, &AudioPlayer::statusChanged, this, [this](AudioPlayer::Status status) {
        if (status == AudioPlayer::Status::EndOfMedia)
            handlePlaybackEnd();
    });
    connect(player, &AudioPlayer::errorOccurred, this, [this](const QString &message) {
        m_itemFailed = true;
        log(QLatin1String("Transcript audio item failed: ") + (message.isEmpty() ? QStringLiteral("unknown error") : message)
                + QLatin1String(". url=") + addressText(m_loadedURL),
            AppLogLevel::Warning, audioCategory);
    });
}

void TranscriptAudioPlayerViewModel::finishPlayer()
{
    updateDuration();
    if (m_shouldAutoplayAfterLoad) {
        m_shouldAutoplayAfterLoad = false;
        startPlayback();
    }
}

void TranscriptAudioPlayerViewModel::tearDownPlayer()
{
    if (m_loadToken) {
        m_loadToken->cancel();
        m_loadToken.reset();
    }
    m_shouldAutoplayAfterLoad = false;
    m_pendingSeek.reset();
    m_ticker.reset();
    if (m_player) {
        m_player->disconnect(this);
        m_player->pause();
        // This may run inside one of the player's own signals.
        m_player.release()->deleteLater();
    }
    m_relay.reset();
    if (m_loader)
        m_loader->cancelAll();
    m_loader.reset();
    m_itemFailed = false;
    setIsPlaying(false);
}

void TranscriptAudioPlayerViewModel::tick(qint64 milliseconds)
{
    if (!m_isScrubbing)
        setPosition(std::max(double(milliseconds) / 1000.0, 0.0));
}

void TranscriptAudioPlayerViewModel::setPositionResolution(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    m_positionResolution = std::max(seconds, double(PlaybackPositionTicker::finestResolutionMs) / 1000.0);
    if (m_ticker)
        m_ticker->setResolution(milliseconds(m_positionResolution));
}

void TranscriptAudioPlayerViewModel::updateDuration()
{
    if (!m_player)
        return;
    const double seconds = double(m_player->duration()) / 1000.0;
    if (!std::isfinite(seconds) || seconds <= 0)
        return;
    setDuration(seconds);
    if (!m_isScrubbing && m_position > m_duration)
        setPosition(m_duration);
}

void TranscriptAudioPlayerViewModel::handlePlaybackEnd()
{
    setIsPlaying(false);
    updateDuration();
    if (m_duration > 0)
        setPosition(m_duration);
}

void TranscriptAudioPlayerViewModel::handlePlayerPosition(qint64 milliseconds)
{
    if (!m_pendingSeek)
        return;
    const PendingSeek seek = *m_pendingSeek;
    if (std::abs(double(milliseconds) / 1000.0 - seek.target) > seekArrivalTolerance)
        return;
    m_pendingSeek.reset();
    setPosition(seek.target);
    if (seek.resume)
        startPlayback();
}

void TranscriptAudioPlayerViewModel::startPlayback()
{
    if (!m_player)
        return;
    if (m_duration > restartMinimumDuration && m_position >= m_duration - restartMargin) {
        m_pendingSeek.reset();
        m_player->setPosition(0);
        setPosition(0);
    }
    m_player->setPlaybackRate(m_playbackSpeed);
    m_player->play();
    setIsPlaying(true);
}

void TranscriptAudioPlayerViewModel::togglePlayback()
{
    if (m_player && m_itemFailed) {
        reloadFailedItem();
        return;
    }
    if (m_player) {
        if (m_isPlaying) {
            m_player->pause();
            setIsPlaying(false);
        } else {
            startPlayback();
        }
        return;
    }
    m_shouldAutoplayAfterLoad = true;
    if (m_loadToken || !m_loadedURL)
        return;
    load(m_loadedURL, true);
    m_shouldAutoplayAfterLoad = true;
}

void TranscriptAudioPlayerViewModel::reloadFailedItem()
{
    if (!m_loadedURL)
        return;
    const QUrl url = *m_loadedURL;
    m_shouldAutoplayAfterLoad = true;
    if (url.isLocalFile()) {
        load(url, true);
        m_shouldAutoplayAfterLoad = true;
        return;
    }
    reloadAfterRefresh(url);
}

QCoro::Task<void> TranscriptAudioPlayerViewModel::reloadAfterRefresh(QUrl url)
{
    QPointer<TranscriptAudioPlayerViewModel> self(this);
    try {
        auto refresh = m_authManager.refreshAccessToken(true);
        co_await std::move(refresh);
    } catch (...) {
        // The reload asks for a valid token again and reports a failure itself.
    }
    if (!self || m_loadedURL != url)
        co_return;
    load(url, true);
    m_shouldAutoplayAfterLoad = true;
}

void TranscriptAudioPlayerViewModel::beginScrubbing()
{
    if (m_isScrubbing)
        return;
    m_isScrubbing = true;
    m_shouldResumeAfterScrub = m_isPlaying;
    if (m_isPlaying && m_player) {
        m_player->pause();
        setIsPlaying(false);
    }
}

void TranscriptAudioPlayerViewModel::updateScrubPosition(double seconds)
{
    setPosition(std::clamp(seconds, 0.0, std::max(m_duration, 0.0)));
}

void TranscriptAudioPlayerViewModel::endScrubbing()
{
    if (!m_isScrubbing)
        return;
    const bool resume = m_shouldResumeAfterScrub;
    m_isScrubbing = false;
    m_shouldResumeAfterScrub = false;
    seek(m_position, resume);
}

void TranscriptAudioPlayerViewModel::seek(double seconds, bool resume)
{
    if (!m_player)
        return;
    const double target = std::clamp(seconds, 0.0, std::max(m_duration, 0.0));
    m_pendingSeek = PendingSeek{target, resume};
    m_player->setPosition(milliseconds(target));
}

void TranscriptAudioPlayerViewModel::setPlaybackSpeed(double speed)
{
    const double limited = std::clamp(speed, 0.5, 2.0);
    if (limited != m_playbackSpeed) {
        m_playbackSpeed = limited;
        Q_EMIT playbackSpeedChanged();
    }
    if (m_isPlaying && m_player)
        m_player->setPlaybackRate(m_playbackSpeed);
}

void TranscriptAudioPlayerViewModel::setVolume(double volume)
{
    const double limited = std::clamp(volume, 0.0, 1.0);
    if (limited != m_volume) {
        m_volume = limited;
        Q_EMIT volumeChanged();
    }
    if (m_player)
        m_player->setVolume(m_volume);
}

void TranscriptAudioPlayerViewModel::setIsPlaying(bool playing)
{
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    Q_EMIT isPlayingChanged();
}

void TranscriptAudioPlayerViewModel::setDuration(double seconds)
{
    if (m_duration == seconds)
        return;
    m_duration = seconds;
    Q_EMIT durationChanged();
}

void TranscriptAudioPlayerViewModel::setPosition(double seconds)
{
    if (m_position == seconds)
        return;
    m_position = seconds;
    Q_EMIT positionChanged();
}

} // namespace quendel
