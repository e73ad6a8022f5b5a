#include "settings/settingstogglerow.h"

#include "settings/settingsfonts.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace quendel {

SettingsToggleRow::SettingsToggleRow(const QString &title, bool isOn, QWidget *parent)
    : QWidget(parent)
    , m_toggle(new QCheckBox(title, this))
{
    m_toggle->setFont(settingsfonts::system13());
    m_toggle->setChecked(isOn);
    connect(m_toggle, &QCheckBox::toggled, this, &SettingsToggleRow::toggled);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(m_toggle);
}

} // namespace quendel
