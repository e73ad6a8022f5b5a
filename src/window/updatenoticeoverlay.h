#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace quendel {

class UpdateNoticeSource;
class WorkspaceUpdateNoticeCard;

/// The update notice over the top of its host's content, centred, 10 below the top and at least
/// 24 from either side, above everything else in the host. It slides in from the top edge while
/// fading in (0.15 s, ease-in-out) when the updater shows it, and out the same way; with reduced
/// motion it only fades. For assistive technologies it reads "Title Message.".
class UpdateNoticeOverlay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal revealProgress READ revealProgress WRITE setRevealProgress)
public:
    static constexpr int topPadding = 10;
    static constexpr int sidePadding = 24;
    static constexpr std::chrono::milliseconds transitionDuration{150};

    /// `source` must outlive the overlay; `host` is the widget the notice lies over.
    UpdateNoticeOverlay(UpdateNoticeSource &source, QWidget *host);

    WorkspaceUpdateNoticeCard *card() const { return m_card; }
    /// 0 hidden above the top edge (or transparent), 1 fully shown.
    qreal revealProgress() const { return m_progress; }
    void setRevealProgress(qreal progress);
    /// Where the notice rests when fully shown, in the host's coordinates.
    QRect restingGeometry() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void place();

    UpdateNoticeSource &m_source;
    WorkspaceUpdateNoticeCard *m_card;
    QGraphicsOpacityEffect *m_opacity;
    QPropertyAnimation *m_animation;
    qreal m_progress = 0;
    bool m_shown = false;
};

} // namespace quendel
