#include "settings/settingssection.h"

#include "settings/settingsfonts.h"
#include "ui/design/theme.h"
#include "ui/design/workspacesurfacecard.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quendel {

SettingsSection::SettingsSection(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
{
    m_title->setFont(settingsfonts::system14Semibold());
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    auto applyColor = [this]() {
        QPalette colors = m_title->palette();
        colors.setColor(QPalette::WindowText, Theme::shared().color(palette::workspaceSecondaryTextColor));
        m_title->setPalette(colors);
    };
    applyColor();
    connect(&Theme::shared(), &Theme::changed, this, applyColor);

    auto *surface = new WorkspaceSurfaceCard(this, 10);
    auto *surfaceLayout = new QVBoxLayout(surface);
    surfaceLayout->setContentsMargins(12, 6, 12, 6);
    content->setParent(surface);
    surfaceLayout->addWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(6);
    layout->addWidget(m_title);
    layout->addWidget(surface);
}

} // namespace quendel
