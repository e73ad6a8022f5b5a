#include "ui/navigation/workspacesidebarcolumn.h"

#include "core/localizedtext.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/navigation/layoutclearing.h"
#include "ui/navigation/sidebarlibrarycontent.h"
#include "ui/navigation/workspaceaccountbutton.h"
#include "ui/navigation/workspaceshellstate.h"
#include "ui/shell/workspacesidebaritem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace quendel {
namespace {

/// A plain button whose label is any widget.
class WidgetButton : public QAbstractButton {
public:
    explicit WidgetButton(QWidget *label, QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override {}
};

QWidget *paddedRow(QWidget *content, int vertical)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, vertical, 0, vertical);
    layout->addWidget(content, 1);
    return row;
}

} // namespace

WorkspaceSidebarColumn::WorkspaceSidebarColumn(WorkspaceShellState &state, SidebarLibraryContent &content,
                                               bool insideLibraryPanel, const std::function<QWidget *()> &makeSwitcher,
                                               QWidget *parent)
    : WorkspaceSidebarBackground(parent)
    , m_state(state)
    , m_content(content)
{
    setObjectName(insideLibraryPanel ? QStringLiteral("panelSidebarColumn") : QStringLiteral("sidebarColumn"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);

    auto *search = new QToolButton;
    search->setObjectName(QStringLiteral("sidebarSearchButton"));
    search->setAutoRaise(true);
    search->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    search->setIcon(symbols::icon(QStringLiteral("magnifyingglass"), palette::workspaceSecondaryTextColor));
    search->setText(localizedText(QStringLiteral("workspace.search_anything.short"), QStringLiteral("Search anything")));
    search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_searchButton = search;
    connect(search, &QAbstractButton::clicked, &state, &WorkspaceShellState::openCommandPalette);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 4);
    searchRow->addWidget(search);
    stack->addLayout(searchRow);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *items = new QVBoxLayout(list);
    items->setContentsMargins(16, 0, 16, 16);
    items->setSpacing(4);

    m_askItem = new WorkspaceSidebarItem(QStringLiteral("Ask Quendel"), state.isAskSelected(), true);
    m_askItem->setSymbol(QStringLiteral("sparkles"));
    connect(m_askItem, &WorkspaceSidebarItem::activated, &state, &WorkspaceShellState::showAsk);
    items->addWidget(m_askItem);
    items->addSpacing(8);
    items->addWidget(content.makeLibrarySection());
    m_recentHeader = new WidgetButton(content.makeRecentHeaderLabel());
    m_recentHeader->setObjectName(QStringLiteral("recentHeader"));
    connect(m_recentHeader, &QAbstractButton::clicked, &state, [&state] { state.setRecentExpanded(!state.isRecentExpanded()); });
    items->addWidget(m_recentHeader);
    m_recentList = new QWidget;
    m_recentLayout = new QVBoxLayout(m_recentList);
    m_recentLayout->setContentsMargins(0, 0, 0, 0);
    m_recentLayout->setSpacing(4);
    items->addWidget(m_recentList);
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("sidebarListError"));
    m_error->setWordWrap(true);
    m_error->setContentsMargins(12, 12, 12, 12);
    m_error->setFont(Theme::uiFont(11));
    m_error->setStyleSheet(QStringLiteral("color: red;"));
    items->addWidget(m_error);
    items->addStretch(1);
    m_scroll->setWidget(list);
    // The sidebar's own fill shows through (setWidget turns filling on).
    list->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    stack->addWidget(m_scroll, 1);

    if (!insideLibraryPanel) {
        m_footer = new QWidget;
        m_footer->setObjectName(QStringLiteral("sidebarFooter"));
        auto *footer = new QHBoxLayout(m_footer);
        footer->setContentsMargins(16, 8, 16, 12);
        footer->setSpacing(8);
        if (makeSwitcher)
            footer->addWidget(makeSwitcher(), 1);
        else
            footer->addStretch(1);
        footer->addWidget(new WorkspaceAccountButton(state));
        stack->addWidget(m_footer);
    }

    connect(&state, &WorkspaceShellState::sidebarSelectionChanged, this,
            [this] { m_askItem->setSelected(m_state.isAskSelected()); });
    connect(&state, &WorkspaceShellState::isRecentExpandedChanged, this, &WorkspaceSidebarColumn::rebuildList);
    connect(&content, &SidebarLibraryContent::changed, this, &WorkspaceSidebarColumn::rebuildList);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &WorkspaceSidebarColumn::checkLoadMoreVisible);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &WorkspaceSidebarColumn::checkLoadMoreVisible);
    rebuildList();
}

void WorkspaceSidebarColumn::rebuildList()
{
    clearLayoutLater(m_recentLayout);
    m_loadMoreRow = nullptr;
    if (m_state.isRecentExpanded()) {
        const int count = m_content.visibleTranscriptCount();
        if (count == 0)
            m_recentLayout->addWidget(paddedRow(m_content.isLoading() ? m_content.makeLoadingView()
                                                                      : m_content.makeEmptyState(),
                                                18));
        for (int index = 0; index < count; ++index)
            m_recentLayout->addWidget(m_content.makeTranscriptRow(index));
        if (m_content.hasMore()) {
            m_loadMoreRow = paddedRow(m_content.makeLoadMoreIndicator(), 0);
            m_loadMoreRow->setObjectName(QStringLiteral("loadMoreRow"));
            m_loadMoreRow->setFixedHeight(20);
            m_recentLayout->addWidget(m_loadMoreRow);
        }
    }
    if (!m_loadMoreRow)
        m_loadMoreWasVisible = false;
    const auto error = m_content.errorText();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    // The row's place is known once the layout has run.
    QTimer::singleShot(0, this, &WorkspaceSidebarColumn::checkLoadMoreVisible);
}

void WorkspaceSidebarColumn::checkLoadMoreVisible()
{
    bool visible = false;
    if (m_loadMoreRow && isVisible()) {
        QWidget *list = m_scroll->widget();
        // Until the scroll area has sized the list to its content, no place is known yet.
        if (list->height() < list->minimumSizeHint().height())
            return;
        // Judged by the laid-out place, so a row rebuilt in place (and shown a turn later) counts as still in view.
        list->layout()->activate();
        const QRect row(m_loadMoreRow->mapTo(m_scroll->viewport(), QPoint()), m_loadMoreRow->size());
        visible = m_scroll->viewport()->rect().intersects(row);
    }
    if (visible && !m_loadMoreWasVisible) {
        m_loadMoreWasVisible = true;
        m_content.loadMore();
        return;
    }
    m_loadMoreWasVisible = visible;
}

} // namespace quendel
