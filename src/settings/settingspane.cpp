#include "settings/settingspane.h"

#include "settings/settingsfonts.h"

#include <QVBoxLayout>

namespace quendel {

SettingsPane::SettingsPane(QWidget *content, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    // The window's panel shows through, as behind the rest of the settings.
    viewport()->setAutoFillBackground(false);
    auto *form = new QWidget;
    form->setAutoFillBackground(false);
    form->setFont(settingsfonts::system13());
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->addWidget(content);
    layout->addStretch(1);
    setWidget(form);
}

} // namespace quendel
