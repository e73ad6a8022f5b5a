#include "ask/screen/asksourceplayerloader.h"

#include "platform/playback/audioplayer.h"

#include <cstdlib>

namespace quendel {

namespace {

constexpr auto stepPatience = std::chrono::seconds(15);
constexpr qint64 positionTolerance = 250;

} // namespace

AskSourcePlayerLoader::AskSourcePlayerLoader(AudioPlayer &player, std::optional<qint64> passageMs)
    : QObject(&player)
    , m_player(player)
    , m_passageMs(passageMs)
{
    m_patience.setSingleShot(true);
    m_patience.setInterval(stepPatience);
    // A wait that runs out goes on with the next step all the same.
    connect(&m_patience, &QTimer::timeout, this, &AskSourcePlayerLoader::nextStep);
    connect(&m_player, &AudioPlayer::statusChanged, this, &AskSourcePlayerLoader::advance);
    connect(&m_player, &AudioPlayer::positionChanged, this, &AskSourcePlayerLoader::advance);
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
        return m_player.status() != AudioPlayer::Status::Loading;
    case Step::Seeking:
        return m_player.status() == AudioPlayer::Status::Invalid
               || (!m_player.isSeeking() && std::abs(m_player.position() - *m_passageMs) <= positionTolerance);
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
    if (!m_passageMs || m_player.status() == AudioPlayer::Status::Invalid) {
        finish();
        return;
    }
    // The step changes first: the player may report the new position from inside the call.
    wait(Step::Seeking);
    m_player.setPosition(*m_passageMs);
}

void AskSourcePlayerLoader::finish()
{
    if (m_step == Step::Done)
        return;
    m_step = Step::Done;
    m_patience.stop();
    emit ready();
}

} // namespace quendel
