#pragma once

#include "transcripts/reader/transcriptreaderpresentation.h"

#include <QPainterPath>
#include <QWidget>

namespace quendel {

class TranscriptSelectableTextView;

/// Lies over a row's text while a translation is awaited: one placeholder bar per laid-out line,
/// with a soft highlight sweeping across them in step with every other row (the shared shimmer
/// clock). Under reduce motion the bars stand still. It never takes mouse events.
class TranscriptTextProcessingView : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptTextProcessingView(QWidget *parent = nullptr);
    ~TranscriptTextProcessingView() override;

    /// Shows the overlay for a translation and rebuilds its bars from `textView`'s lines.
    void update(const TranscriptSelectableTextView &textView, TranscriptProcessingKind kind, bool reduceMotion);

    /// One rectangle per non-empty line: the line's width, 10 px high, centred on the line.
    const QList<QRectF> &bars() const { return m_bars; }
    bool isSweeping() const { return m_sweeping; }
    /// Horizontal offset of the sweep now, from -width to +width.
    qreal sweepOffset() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setSweeping(bool sweeping);

    QList<QRectF> m_bars;
    bool m_wantsSweep = false;
    bool m_sweeping = false;
};

} // namespace quendel
