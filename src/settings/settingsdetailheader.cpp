/*
 * Stacks a pane's title over a banner and fills both once, from the constructor's arguments.
 */
#include "settings/settingsdetailheader.h"

#include "settings/settingsstatusbanner.h"
#include "ui/design/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quendel {

SettingsDetailHeader::SettingsDetailHeader(SettingsTab tab, const std::optional<QString> &errorMessage,
                                           const std::optional<QString> &statusMessage, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(settingstab::title(tab), this))
    , m_banner(new SettingsStatusBanner(this))
{
    m_title->setFont(Theme::uiFont(24, QFont::DemiBold));
    // A `QLabel` is announced as plain text; the description marks this one as a heading for
    // assistive technology.
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    // Both messages are passed on as they come, absent ones included.
    m_banner->setMessages(errorMessage, statusMessage);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 8);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(m_banner);
}

} // namespace quendel
