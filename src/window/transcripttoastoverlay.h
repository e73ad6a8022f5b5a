#pragma once

#include <QWidget>

namespace quendel {

class TranscriptDetailBanner;
class TranscriptListViewModel;
class TranscriptToastPresenter;
class TranscriptToastView;

/// The reader's top overlay: the shown toast over the list model's detail banner, centred, each
/// with a soft shadow. It covers only what it shows, so the reader under it stays usable.
class TranscriptToastOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int topPadding = 12;
    static constexpr int sidePadding = 24;

    /// `toasts` and `list` must outlive the overlay.
    TranscriptToastOverlay(TranscriptToastPresenter &toasts, TranscriptListViewModel &list, QWidget *parent = nullptr);

    TranscriptToastView *toastView() const { return m_toast; }
    TranscriptDetailBanner *banner() const { return m_banner; }

    /// Puts the overlay at the top centre of its parent, at most as wide as it.
    void place();

protected:
    bool event(QEvent *event) override;

private:
    TranscriptToastView *m_toast;
    TranscriptDetailBanner *m_banner;
};

} // namespace quendel
