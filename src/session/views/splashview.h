#pragma once

#include <QWidget>

namespace quendel {

/// Shown while the stored session is restored: the product mark alone, centred, no text.
class SplashView : public QWidget {
    Q_OBJECT
public:
    explicit SplashView(QWidget *parent = nullptr);
};

} // namespace quendel
