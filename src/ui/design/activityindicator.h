#pragma once

#include <QTimer>
#include <QWidget>

namespace quendel {

/// The small circular activity indicator of every busy place: a ring with a bright arc that
/// turns once a second while shown. Under reduce motion the arc stands still. Default diameter 16.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicator(int diameter = 16, QWidget *parent = nullptr);

    int diameter() const { return m_diameter; }
    /// True while the arc turns.
    bool isSpinning() const { return m_timer.isActive(); }

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    int m_diameter;
    QTimer m_timer;
};

} // namespace quendel
