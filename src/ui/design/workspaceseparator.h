#pragma once

#include <QWidget>

namespace quendel {

/// A hairline one logical pixel high, as wide as it is laid out: the primary label colour at
/// opacity 0.09, or the opacity given (0.4 under increased contrast). Takes no clicks and no focus.
class WorkspaceSeparator : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceSeparator(QWidget *parent = nullptr, qreal opacity = 0.09);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_opacity;
};

} // namespace quendel
