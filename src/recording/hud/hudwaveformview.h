#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

namespace quendel {

/// The HUD's live input-level meter: 16 bars scrolling right to left while recording (all equal
/// under reduce motion), flat grey bars otherwise.
class HUDWaveformView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sampleCount = 16;
    using LevelProvider = std::function<double()>;
    using Samples = std::array<double, sampleCount>;

    HUDWaveformView(LevelProvider levelProvider, QColor tint, QWidget *parent = nullptr);

    /// How full the meter should be for an input level: 0 for non-finite or negative levels,
    /// full from 0.625, a gentle curve between (0.1 gives about 0.30).
    static double target(double level);

    bool isRecording() const { return m_isRecording; }
    /// Starts or stops sampling; a change either way clears the history.
    void setRecording(bool recording);
    const Samples &samples() const { return m_samples; }
    double level() const { return m_level; }
    /// The sampling interval: 50 ms, 250 ms under reduce motion.
    int tickInterval() const;
    /// One sample of the level provider; the timer calls it.
    void tick();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateTimer();

    LevelProvider m_levelProvider;
    QColor m_tint;
    bool m_isRecording = false;
    Samples m_samples{};
    double m_level = 0;
    QTimer m_timer;
};

} // namespace quendel
