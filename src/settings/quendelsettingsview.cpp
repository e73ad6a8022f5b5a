#include "settings/quendelsettingsview.h"

#include "settings/settingsdetailheader.h"
#include "settings/settingssidebar.h"
#include "ui/design/workspaceseparator.h"
#include "ui/design/workspacesidebarbackground.h"

#include <QHBoxLayout>
#include <QSettings>
#include <QVBoxLayout>

namespace quendel {

namespace {

SettingsTab storedPane()
{
    return settingstab::fromRawValue(QSettings().value(QuendelSettingsView::selectedPaneKey).toString())
        .value_or(SettingsTab::Account);
}

} // namespace

QuendelSettingsView::QuendelSettingsView(PaneContentFactory paneContent, QWidget *parent)
    : QWidget(parent)
    , m_paneContent(std::move(paneContent))
{
    setFixedSize(contentSize);
    const SettingsTab selected = storedPane();

    auto *background = new WorkspaceSidebarBackground(this);
    background->setFixedWidth(sidebarWidth);
    auto *backgroundLayout = new QVBoxLayout(background);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);
    m_sidebar = new SettingsSidebar(selected, background);
    backgroundLayout->addWidget(m_sidebar);

    m_detail = new QWidget(this);
    auto *detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(background);
    auto *divider = new WorkspaceSeparator(this);
    divider->setFixedWidth(1);
    layout->addWidget(divider);
    layout->addWidget(m_detail, 1);

    connect(m_sidebar, &SettingsSidebar::selectedTabChanged, this, [this](SettingsTab tab) {
        QSettings().setValue(selectedPaneKey, settingstab::rawValue(tab));
        showTab(tab);
    });
    showTab(selected);
}

void QuendelSettingsView::showStoredPane()
{
    m_sidebar->setSelectedTab(storedPane());
}

void QuendelSettingsView::showTab(SettingsTab tab)
{
    delete m_header;
    m_header = new SettingsDetailHeader(tab, std::nullopt, std::nullopt, m_detail);
    static_cast<QVBoxLayout *>(m_detail->layout())->insertWidget(0, m_header);
    delete m_pane;
    m_pane = m_paneContent ? m_paneContent(tab, m_detail) : nullptr;
    if (m_pane)
        static_cast<QVBoxLayout *>(m_detail->layout())->insertWidget(1, m_pane, 1);
}

} // namespace quendel
