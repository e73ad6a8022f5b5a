#pragma once

#include "core/clock.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace quendel {

/// The one-line "Thinking" label that stands where an AI answer is being prepared: the text in a
/// soft gradient of the primary label colour with a bright band sweeping through it from left to
/// right every 1.85 s. The band's place comes from the clock, so every label on screen sweeps in
/// step. It redraws at most 30 times a second, and not at all while hidden, while its window is
/// inactive (the band stays where it was) or under reduce motion (the band stands at phase 0.5).
class AnimatedThinkingText : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal periodSeconds = 1.85;

    explicit AnimatedThinkingText(Clock &clock = Clock::system(), QWidget *parent = nullptr);

    /// A text of the caller's own in place of "Thinking"; an empty text shows an empty label.
    void setLabel(std::optional<QString> label);
    QString displayLabel() const;

    /// The band's place from 0 (wholly left of the text) to 1 (wholly right of it).
    qreal phase() const;
    /// The phase at `time`: its offset from 2001-01-01T00:00:00Z modulo the period.
    static qreal phaseAt(const QDateTime &time);

    /// True while the frame timer runs.
    bool isAnimating() const { return m_timer.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateTimer();

    Clock &m_clock;
    std::optional<QString> m_label;
    QTimer m_timer;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace quendel
