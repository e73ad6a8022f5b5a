#pragma once

#include <QObject>
#include <QTimer>
#include <optional>

class QMediaPlayer;

namespace quendel {

/// Brings a new source player to the cited passage: waits for the media, prerolls paused,
/// seeks and waits until the player stands there, then says `ready`. Each wait gives up after
/// a while and goes on with the next step. It is the player's child, so a player the sheet
/// drops midway takes its unfinished steps with it.
class AskSourcePlayerLoader : public QObject {
    Q_OBJECT
public:
    AskSourcePlayerLoader(QMediaPlayer &player, std::optional<qint64> passageMs);

    void start();

signals:
    void ready();

private:
    enum class Step { Idle, Loading, Prerolling, Seeking, Done };

    bool stepReached() const;
    void advance();
    void nextStep();
    void afterLoading();
    void seek();
    void finish();
    /// A stream whose length is not known yet takes no seek: it goes to the passage once the
    /// length is known or playback starts, whichever comes first.
    void seekOnceLengthKnown();
    void wait(Step step);

    QMediaPlayer &m_player;
    std::optional<qint64> m_passageMs;
    Step m_step = Step::Idle;
    QTimer m_patience;
    bool m_lateSeekPending = false;
};

} // namespace quendel
