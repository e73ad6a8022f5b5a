#pragma once

#include "transcripts/reader/transcriptreaderpresentation.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QWidget;

namespace quendel {

class TranscriptTranslationShimmer;

/// Marks any view while the reader waits: during a translation the view is covered by grey
/// placeholder lines with a sweep running over them; during an action it dims to 0.42 (or, when
/// no piece is singled out, breathes between full strength and 0.42 once a second). Reduce motion
/// (the theme's setting) stops the sweep, the breathing and the fades; a translation still covers
/// the view, and action text stays at full strength.
class TranscriptProcessingEffect : public QObject {
    Q_OBJECT
public:
    static constexpr qreal dimmedOpacity = 0.42;
    static constexpr int pulseMs = 1000;

    /// `isFocused`: whether this piece is the one being processed; absent when unknown.
    explicit TranscriptProcessingEffect(QWidget *target, TranscriptProcessingKind kind = TranscriptProcessingKind::None,
                                        std::optional<bool> isFocused = std::nullopt);
    ~TranscriptProcessingEffect() override;

    TranscriptProcessingKind kind() const { return m_kind; }
    void setKind(TranscriptProcessingKind kind);
    void setFocused(std::optional<bool> isFocused);

    /// The opacity the view is shown at or heading to.
    qreal targetOpacity() const;
    qreal opacity() const;
    bool isResting() const { return m_resting; }
    bool isPulsing() const { return m_pulse.isActive(); }
    bool isRedacted() const;
    bool isShimmering() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh(bool animated);
    void restartPulse();

    QPointer<QWidget> m_target;
    TranscriptProcessingKind m_kind;
    std::optional<bool> m_isFocused;
    bool m_resting = false;
    QTimer m_pulse;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    TranscriptTranslationShimmer *m_placeholder = nullptr;
};

} // namespace quendel
