#pragma once

#include "platform/appearance/appearanceprovider.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"

#include <QColor>

#include <QWidget>

namespace quendel {

/// The capsule of a toast: its tint over the surface and its 1 px border.
struct ToastCapsuleColors {
    QColor tint;
    QColor border;
};

/// The capsule colours of a toast of `kind` in `scheme`: green for success, white (with a black
/// border in the light scheme) otherwise.
ToastCapsuleColors toastCapsuleColors(TranscriptToast::Kind kind, ColorScheme scheme);

/// The content of a reader toast: a checkmark (green for success, secondary otherwise) and the
/// message on one line. It follows the presenter and hides while no toast is shown; the window
/// places it over the reader.
class TranscriptToastView : public QWidget {
    Q_OBJECT
public:
    /// `presenter` must outlive the view.
    explicit TranscriptToastView(TranscriptToastPresenter &presenter, QWidget *parent = nullptr);

    QString message() const;
    /// The checkmark's colour for the shown toast.
    QColor symbolColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    TranscriptToastPresenter &m_presenter;
};

} // namespace quendel
