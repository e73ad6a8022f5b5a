#pragma once

#include "transcripts/readerpane/transcripttoastpresenter.h"

#include <QWidget>

namespace quendel {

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
