#include "settings/settingssidebar.h"

#include "session/views/splashicon.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace quendel {

namespace {

// The application's mark and name at the top of the sidebar.
QWidget *makeBrandHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(20, 24, 20, 8);
    layout->setSpacing(8);
    layout->addWidget(new SplashIcon(24, 0.0, 0, header));
    auto *name = new QLabel(QStringLiteral("Quendel"), header);
    name->setFont(Theme::uiFont(15, QFont::DemiBold));
    layout->addWidget(name, 1);
    return header;
}

// The symbol in the secondary colour, and on the selected row in the colour of the selected text,
// which the theme makes readable on the accent.
QIcon tabIcon(SettingsTab tab)
{
    const QString name = settingstab::symbolName(tab);
    const QIcon normal = symbols::icon(name, Theme::shared().color(palette::workspaceSecondaryTextColor));
    const QIcon selected = symbols::icon(name, Theme::shared().color(palette::primaryButtonLabelColor));
    QIcon icon;
    for (const int side : {16, 32}) {
        icon.addPixmap(normal.pixmap(side, side), QIcon::Normal);
        icon.addPixmap(selected.pixmap(side, side), QIcon::Selected);
    }
    return icon;
}

// The selected row is marked by its fill alone: the style's focus frame would draw a seam inside it.
class SidebarRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

int rowOf(SettingsTab tab)
{
    return int(settingstab::allTabs().indexOf(tab));
}

} // namespace

SettingsSidebar::SettingsSidebar(SettingsTab selectedTab, QWidget *parent)
    : QWidget(parent)
    , m_selected(selectedTab)
    , m_list(new QListWidget(this))
{
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFont(Theme::uiFont(13, QFont::Medium));
    m_list->setIconSize(QSize(16, 16));
    m_list->setSpacing(2);
    m_list->setItemDelegate(new SidebarRowDelegate(m_list));
    for (const SettingsTab tab : settingstab::allTabs()) {
        auto *item = new QListWidgetItem(tabIcon(tab), settingstab::title(tab));
        item->setData(Qt::UserRole, settingstab::rawValue(tab));
        item->setSizeHint(QSize(0, 30));
        m_list->addItem(item);
    }
    m_list->setCurrentRow(rowOf(m_selected));
    connect(m_list, &QListWidget::itemSelectionChanged, this, &SettingsSidebar::followListSelection);
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        for (int row = 0; row < m_list->count(); ++row)
            m_list->item(row)->setIcon(tabIcon(settingstab::allTabs().at(row)));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(makeBrandHeader(this));
    auto *listHolder = new QHBoxLayout;
    listHolder->setContentsMargins(4, 0, 4, 0);
    listHolder->addWidget(m_list);
    layout->addLayout(listHolder, 1);
}

void SettingsSidebar::setSelectedTab(SettingsTab tab)
{
    if (tab == m_selected)
        return;
    m_selected = tab;
    const QSignalBlocker blocker(m_list);
    m_list->setCurrentRow(rowOf(tab));
    emit selectedTabChanged(tab);
}

void SettingsSidebar::followListSelection()
{
    const QList<QListWidgetItem *> chosen = m_list->selectedItems();
    if (chosen.isEmpty()) {
        // An empty selection is ignored: the pane shown stays selected.
        const QSignalBlocker blocker(m_list);
        m_list->setCurrentRow(rowOf(m_selected));
        return;
    }
    if (const auto tab = settingstab::fromRawValue(chosen.first()->data(Qt::UserRole).toString()))
        setSelectedTab(*tab);
}

} // namespace quendel
