#include "session/views/splashview.h"

#include "session/views/splashicon.h"

#include <QVBoxLayout>

namespace quendel {

SplashView::SplashView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SplashView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(new SplashIcon(128, 0.12, 8, this), 0, Qt::AlignCenter);
    layout->addStretch();
}

} // namespace quendel
