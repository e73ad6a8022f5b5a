#pragma once

#include "ui/design/palette.h"

#include <QAbstractButton>

namespace quendel {

class RecordButtonLabel;
class RecordingViewModel;

/// The toolbar's record button: "Start recording", "Stop 05:07" while recording, "Recording
/// Status" while an upload runs; a capsule tinted with the recording colour while recording and
/// the accent colour otherwise. Disabled while the recording model is busy, except during an
/// upload, where a click brings the HUD back. A click is the model's primary action.
class RecordToolbarButton : public QAbstractButton {
    Q_OBJECT
public:
    /// `model` must outlive the button.
    explicit RecordToolbarButton(RecordingViewModel &model, QWidget *parent = nullptr);

    /// The title shown (also the accessible name).
    QString title() const;
    /// The symbol beside the title.
    QString symbolName() const;
    /// The named colour the capsule is tinted with.
    const DynamicColor &tint() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    RecordingViewModel &m_model;
    RecordButtonLabel *m_label;
};

} // namespace quendel
