#pragma once

#include <QUuid>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace quendel {

class TranscriptDetailBanner;
class TranscriptListViewModel;
class TranscriptToastPresenter;
class TranscriptToastView;

/// The reader's top overlay: the shown toast over the list model's detail banner, centred, each
/// with a soft shadow. It covers only what it shows, so the reader under it stays usable. A new
/// toast fades in while it slides in from the top edge in 0.15 s (only fades under reduce motion);
/// a banner that appears fades in. Both leave at once.
class TranscriptToastOverlay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal entrance READ entrance WRITE setEntrance)
public:
    static constexpr int topPadding = 12;
    static constexpr int sidePadding = 24;
    static constexpr int slideMilliseconds = 150;

    /// `toasts` and `list` must outlive the overlay. Without a list the overlay shows toasts alone
    /// (screens other than the reader, where no transcript's banner belongs).
    TranscriptToastOverlay(TranscriptToastPresenter &toasts, TranscriptListViewModel *list, QWidget *parent = nullptr);

    TranscriptToastView *toastView() const { return m_toast; }
    /// Null without a list.
    TranscriptDetailBanner *banner() const { return m_banner; }
    /// A toast is sliding in.
    bool isSliding() const;
    /// A toast or the banner is fading in.
    bool isFading() const;
    /// How far the fade-in has come, 0 to 1 (1 at rest).
    qreal entrance() const { return m_entrance; }
    void setEntrance(qreal entrance);

    /// Puts the overlay at the top centre of its parent, at most as wide as it.
    void place();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followToast();
    void fadeIn();

    TranscriptToastPresenter &m_toasts;
    QPropertyAnimation *m_slide;
    QGraphicsOpacityEffect *m_fade;
    QPropertyAnimation *m_fadeIn;
    qreal m_entrance = 1.0;
    bool m_bannerShown = false;
    QUuid m_shownToast;
    TranscriptToastView *m_toast;
    TranscriptDetailBanner *m_banner;
};

} // namespace quendel
