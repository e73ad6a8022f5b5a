#include "ask/screen/asksourceplayerloader.h"

#include <QMediaPlayer>
#include <cstdlib>

namespace quendel {

namespace {

constexpr auto stepPatience = std::chrono::seconds(15);
constexpr qint64 positionTolerance = 250;

bool prerolled(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::LoadedMedia
           || status == QMediaPlayer::InvalidMedia;
}

} // namespace

AskSourcePlayerLoader::AskSourcePlayerLoader(QMediaPlayer &player, std::optional<qint64> passageMs)
    : QObject(&player)
    , m_player(player)
    , m_passageMs(passageMs)
{
    m_patience.setSingleShot(true);
    m_patience.setInterval(stepPatience);
    // A wait that runs out goes on with the next step all the same.
    connect(&m_patience, &QTimer::timeout, this, &AskSourcePlayerLoader::nextStep);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &AskSourcePlayerLoader::advance);
    connect(&m_player, &QMediaPlayer::positionChanged, this, &AskSourcePlayerLoader::advance);
    connect(&m_player, &QMediaPlayer::seekableChanged, this, &AskSourcePlayerLoader::advance);
    connect(&m_player, &QMediaPlayer::durationChanged, this, &AskSourcePlayerLoader::seekOnceLengthKnown);
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, &AskSourcePlayerLoader::seekOnceLengthKnown);
}

void AskSourcePlayerLoader::start()
{
    wait(Step::Loading);
    advance();
}

void AskSourcePlayerLoader::wait(Step step)
{
    m_step = step;
    m_patience.start();
}

bool AskSourcePlayerLoader::stepReached() const
{
    switch (m_step) {
    case Step::Loading:
        return m_player.mediaStatus() != QMediaPlayer::LoadingMedia;
    case Step::Prerolling:
        // A pipeline that has only just paused ignores a new position until it says it can seek.
        return m_player.mediaStatus() == QMediaPlayer::InvalidMedia
               || (prerolled(m_player.mediaStatus()) && m_player.isSeekable());
    case Step::Seeking:
        return std::abs(m_player.position() - *m_passageMs) <= positionTolerance;
    case Step::Idle:
    case Step::Done:
        break;
    }
    return false;
}

void AskSourcePlayerLoader::advance()
{
    if (stepReached())
        nextStep();
}

void AskSourcePlayerLoader::nextStep()
{
    switch (m_step) {
    case Step::Loading:
        afterLoading();
        break;
    case Step::Prerolling:
        seek();
        break;
    case Step::Seeking:
        finish();
        break;
    case Step::Idle:
    case Step::Done:
        break;
    }
}

void AskSourcePlayerLoader::afterLoading()
{
    if (!m_passageMs || m_player.mediaStatus() == QMediaPlayer::InvalidMedia) {
        finish();
        return;
    }
    // The pipeline takes a new place only once prerolled: paused, never playing.
    wait(Step::Prerolling);
    m_player.pause();
    advance();
}

void AskSourcePlayerLoader::seek()
{
    // The step changes first: the player may report the new position from inside the call.
    wait(Step::Seeking);
    m_player.setPosition(*m_passageMs);
    if (m_player.duration() <= 0) {
        m_lateSeekPending = true;
        finish();
        return;
    }
    advance();
}

void AskSourcePlayerLoader::finish()
{
    if (m_step == Step::Done)
        return;
    m_step = Step::Done;
    m_patience.stop();
    emit ready();
}

void AskSourcePlayerLoader::seekOnceLengthKnown()
{
    if (!m_lateSeekPending
        || (m_player.duration() <= 0 && m_player.playbackState() != QMediaPlayer::PlayingState))
        return;
    m_lateSeekPending = false;
    m_player.setPosition(*m_passageMs);
}

} // namespace quendel
