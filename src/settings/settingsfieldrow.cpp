/*
 * Places a control made by the caller beside its title and becomes its parent. The control must
 * not be null, since it is used at once.
 */
#include "settings/settingsfieldrow.h"

#include "settings/settingsfonts.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quendel {

SettingsFieldRow::SettingsFieldRow(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    auto *label = new QLabel(title, this);
    label->setFont(settingsfonts::system13());
    label->setWordWrap(true);
    content->setParent(this);
    content->setAccessibleName(title);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    // The title takes all spare width, keeping the control at its own size.
    layout->addWidget(label, 1);
    layout->addWidget(content, 0, Qt::AlignTrailing | Qt::AlignVCenter);
}

} // namespace quendel
