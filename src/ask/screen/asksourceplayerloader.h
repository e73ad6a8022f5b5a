#pragma once

#include <QObject>
#include <QTimer>
#include <optional>

namespace quendel {

class AudioPlayer;

/// Brings a new source player to the cited passage: waits for the media to load, seeks and waits
/// until the player stands there, then says `ready`. Each wait gives up after a while and goes on
/// with the next step. It is the player's child, so a player the sheet drops midway takes its
/// unfinished steps with it.
class AskSourcePlayerLoader : public QObject {
    Q_OBJECT
public:
    AskSourcePlayerLoader(AudioPlayer &player, std::optional<qint64> passageMs);

    void start();

signals:
    void ready();

private:
    enum class Step { Idle, Loading, Seeking, Done };

    bool stepReached() const;
    void advance();
    void nextStep();
    void afterLoading();
    void finish();
    void wait(Step step);

    AudioPlayer &m_player;
    std::optional<qint64> m_passageMs;
    Step m_step = Step::Idle;
    QTimer m_patience;
};

} // namespace quendel
