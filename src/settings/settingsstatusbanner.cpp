#include "settings/settingsstatusbanner.h"

#include "settings/settingsstatusbadge.h"
#include "settings/settingswindowcolors.h"

#include <QVBoxLayout>

namespace quendel {

SettingsStatusBanner::SettingsStatusBanner(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    hide();
}

void SettingsStatusBanner::setMessages(const std::optional<QString> &errorMessage,
                                       const std::optional<QString> &statusMessage)
{
    delete m_badge;
    m_badge = nullptr;
    if (errorMessage && !errorMessage->isEmpty())
        m_badge = new SettingsStatusBadge(*errorMessage, QStringLiteral("exclamationmark.triangle"),
                                          settingswindowcolors::errorTint, this);
    else if (statusMessage && !statusMessage->isEmpty())
        m_badge = new SettingsStatusBadge(*statusMessage, QStringLiteral("checkmark.circle"),
                                          palette::workspaceSecondaryTextColor, this);
    if (m_badge)
        layout()->addWidget(m_badge);
    setVisible(m_badge != nullptr);
}

} // namespace quendel
