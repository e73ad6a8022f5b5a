/*
 * Chooses a badge's symbol and tint from one flag at construction; the caller supplies the
 * matching text.
 */
#include "settings/settingsconnectionstate.h"

#include "settings/settingsfonts.h"
#include "settings/settingswindowcolors.h"

namespace quendel {

SettingsConnectionState::SettingsConnectionState(QString text, bool isLinked, QWidget *parent)
    : SettingsStatusBadge(std::move(text), isLinked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("minus.circle"),
                          isLinked ? settingswindowcolors::linkedTint : palette::workspaceSecondaryTextColor, parent)
{
    setTextFont(settingsfonts::system12Medium());
    // Fixed both ways, so a layout keeps the badge at its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace quendel
