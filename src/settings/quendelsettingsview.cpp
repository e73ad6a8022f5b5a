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

QuendelSettingsView::QuendelSettingsView(PaneFactory makeWorkspacePane, QWidget *parent)
    : QWidget(parent)
    , m_makeWorkspacePane(std::move(makeWorkspacePane))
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
    auto *detailLayout = static_cast<QVBoxLayout *>(m_detail->layout());
    detailLayout->insertWidget(0, m_header);

    const bool workspace = tab == SettingsTab::Workspace && m_makeWorkspacePane;
    if (workspace && !m_workspacePane) {
        m_workspacePane = m_makeWorkspacePane(m_detail);
        detailLayout->insertWidget(1, m_workspacePane, 1);
    }
    if (m_workspacePane)
        m_workspacePane->setVisible(workspace);
    // The trailing stretch keeps the header at the top while no pane fills the space.
    detailLayout->setStretch(detailLayout->count() - 1, workspace ? 0 : 1);
}

} // namespace quendel
