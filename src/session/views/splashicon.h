#pragma once

#include <QWidget>

namespace quendel {

/// The product mark ("SplashIcon"), drawn in its own colours at a fixed size with a soft shadow.
class SplashIcon : public QWidget {
    Q_OBJECT
public:
    SplashIcon(int size, qreal shadowOpacity, int shadowOffsetY, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

} // namespace quendel
