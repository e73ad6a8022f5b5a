#pragma once

#include <QString>
#include <QWidget>

namespace quendel {

/// A playback time in whole seconds ("mm:ss", "h:mm:ss"), painted by itself: while playing it
/// changes once a second at most, builds its text only then, repaints only itself and never asks
/// its layout to measure again.
class PlaybackTimeLabel : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackTimeLabel(Qt::Alignment alignment, QWidget *parent = nullptr);

    /// Shows `seconds` rounded down to a whole second; nothing happens within the same second.
    void setSeconds(double seconds);
    const QString &text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void measure();

    Qt::Alignment m_alignment;
    /// The whole second shown; -1 for the zero time every non-positive or unknown time shows.
    qint64 m_second = -1;
    QString m_text;
    QSize m_sizeHint;
};

} // namespace quendel
