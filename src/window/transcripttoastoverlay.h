#pragma once

#include <QUuid>
#include <QWidget>

class QPropertyAnimation;

namespace quendel {

class TranscriptDetailBanner;
class TranscriptListViewModel;
class TranscriptToastPresenter;
class TranscriptToastView;

/// The reader's top overlay: the shown toast over the list model's detail banner, centred, each
/// with a soft shadow. It covers only what it shows, so the reader under it stays usable. A new
/// toast slides in from the top edge in 0.15 s, or simply appears under reduce motion.
class TranscriptToastOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int topPadding = 12;
    static constexpr int sidePadding = 24;
    static constexpr int slideMilliseconds = 150;

    /// `toasts` and `list` must outlive the overlay.
    TranscriptToastOverlay(TranscriptToastPresenter &toasts, TranscriptListViewModel &list, QWidget *parent = nullptr);

    TranscriptToastView *toastView() const { return m_toast; }
    TranscriptDetailBanner *banner() const { return m_banner; }
    /// A toast is sliding in.
    bool isSliding() const;

    /// Puts the overlay at the top centre of its parent, at most as wide as it.
    void place();

protected:
    bool event(QEvent *event) override;

private:
    void followToast();

    TranscriptToastPresenter &m_toasts;
    QPropertyAnimation *m_slide;
    QUuid m_shownToast;
    TranscriptToastView *m_toast;
    TranscriptDetailBanner *m_banner;
};

} // namespace quendel
