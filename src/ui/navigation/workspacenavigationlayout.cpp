/*
 * Arranges a window as either sidebar beside detail or icon rail beside detail, and lays a library
 * overlay over the detail for the rail case. Both sidebar and rail are built once in the
 * constructor, and applyPresentation switches between them by visibility. Two inputs decide which
 * is shown: the measured width, updated in resizeEvent, and the column setting, changed by
 * setColumnVisibility or toggleSidebar. The panel's open state lives in the shared
 * WorkspaceLibraryPresentation, which this class closes whenever the arrangement it belongs to
 * goes away.
 */
#include "ui/navigation/workspacenavigationlayout.h"

#include "core/localizedtext.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/navigation/libraryoverlay.h"
#include "ui/navigation/navigationcolors.h"
#include "ui/navigation/workspacecommands.h"
#include "ui/navigation/workspacelibrarypresentation.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QSplitter>

namespace quendel {
namespace {

/// A widget filled with one named colour.
class ColourFill : public QWidget {
public:
    ColourFill(const DynamicColor &colour, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is looked up at each paint rather than stored resolved, so a repaint after a
        // theme change picks up the new value.
        QPainter(this).fillRect(rect(), Theme::shared().color(m_colour));
    }

private:
    DynamicColor m_colour;
};

/// The platform divider between rail and detail.
class RailDivider : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Theme::shared().systemPrimary(0.1));
    }
};

} // namespace

WorkspaceNavigationLayout::WorkspaceNavigationLayout(WorkspaceLibraryPresentation &library,
                                                     ColumnVisibility columnVisibility, const Builders &builders,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_library(library)
    , m_columnVisibility(columnVisibility)
    , m_builders(builders)
{
    setObjectName(QStringLiteral("workspaceNavigationLayout"));
    setFocusPolicy(Qt::ClickFocus);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    outer->addWidget(m_splitter);

    m_sidebar = builders.sidebar(false);
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_sidebar->setMaximumWidth(sidebarMaximumWidth);
    m_splitter->addWidget(m_sidebar);

    m_detailColumn = new ColourFill(navigationcolors::detailBackgroundColor);
    m_detailColumn->setObjectName(QStringLiteral("detailColumn"));
    auto *row = new QHBoxLayout(m_detailColumn);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_railColumn = new ColourFill(navigationcolors::railBackgroundColor);
    m_railColumn->setObjectName(QStringLiteral("railColumn"));
    // One pixel more than the rail itself, 65 in all, to make room for the divider; resizeEvent
    // uses the same sum as the overlay's inset.
    m_railColumn->setFixedWidth(railWidth + 1);
    auto *railRow = new QHBoxLayout(m_railColumn);
    railRow->setContentsMargins(0, 0, 0, 0);
    railRow->setSpacing(0);
    QWidget *rail = builders.rail();
    rail->setFixedWidth(railWidth);
    railRow->addWidget(rail);
    auto *divider = new RailDivider;
    divider->setFixedWidth(1);
    railRow->addWidget(divider);
    row->addWidget(m_railColumn);
    m_detail = builders.detail();
    m_detail->setMinimumWidth(0);
    row->addWidget(m_detail, 1);
    m_splitter->addWidget(m_detailColumn);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({sidebarIdealWidth, 10000});

    // The panel's sidebar is built later, on first showing, so the lambda calls the member copy of
    // the builders; the constructor's reference may be gone by then.
    m_overlay = new LibraryOverlay(
        library, [this] { return m_builders.sidebar(true); }, this);

    m_toggleAction = new QAction(this);
    m_toggleAction->setObjectName(QStringLiteral("toggleSidebarAction"));
    m_toggleAction->setText(localizedText(QStringLiteral("workspace.sidebar.toggle"), QStringLiteral("Toggle sidebar")));
    m_toggleAction->setToolTip(m_toggleAction->text());
    m_toggleAction->setIcon(symbols::icon(QStringLiteral("sidebar.left"), palette::workspacePrimaryTextColor));
    m_toggleAction->setShortcut(WorkspaceCommands::sidebarShortcut());
    m_toggleAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_toggleAction, &QAction::triggered, this, &WorkspaceNavigationLayout::toggleSidebar);
    // A shortcut works only once its action belongs to a widget, so the layout adds the action to
    // itself.
    addAction(m_toggleAction);

    // A provisional answer, as the widget has not been laid out yet. The first resizeEvent decides
    // again from the real width.
    m_isCompact = width() < compactWidthThreshold;
    applyPresentation();
}

void WorkspaceNavigationLayout::setColumnVisibility(ColumnVisibility visibility)
{
    if (m_columnVisibility == visibility)
        return;
    m_columnVisibility = visibility;
    applyPresentation();
}

bool WorkspaceNavigationLayout::isRailShown() const
{
    return m_isCompact || m_columnVisibility == ColumnVisibility::DetailOnly;
}

QWidget *WorkspaceNavigationLayout::libraryPanel() const
{
    return m_overlay->panelContent();
}

QWidget *WorkspaceNavigationLayout::libraryOverlay() const
{
    return m_overlay;
}

void WorkspaceNavigationLayout::toggleSidebar()
{
    if (m_isCompact) {
        m_library.togglePinned();
        return;
    }
    m_library.close();
    // Automatic counts as shown, so toggling it gives DetailOnly, and the next toggle gives All;
    // Automatic never comes back this way.
    m_columnVisibility = m_columnVisibility == ColumnVisibility::DetailOnly ? ColumnVisibility::All
                                                                             : ColumnVisibility::DetailOnly;
    applyPresentation();
    Q_EMIT columnVisibilityChanged(m_columnVisibility);
}

void WorkspaceNavigationLayout::applyPresentation()
{
    const bool railShown = isRailShown();
    m_sidebar->setVisible(!railShown);
    m_railColumn->setVisible(railShown);
    // In the two-column presentation the panel does not exist.
    if (!railShown)
        m_library.close();
    m_overlay->setEnabled(railShown);
    Q_EMIT presentationChanged();
}

void WorkspaceNavigationLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = width() < compactWidthThreshold;
    const int inset = railWidth + 1;
    // The overlay is in no layout, so it is placed by hand to the right of the rail: a 1000 wide
    // window gives it x 65 and width 935. Below 65 the width stays at zero instead of going
    // negative.
    m_overlay->setGeometry(inset, 0, qMax(0, width() - inset), height());
    // The first measurement always goes on to apply the presentation, but it does not count as a
    // crossing, so it emits no isCompactChanged. Later, going from 1100 to 1099 is a crossing,
    // while 1200 to 1100 is not.
    if (m_measured && compact == m_isCompact)
        return;
    const bool crossed = m_measured;
    m_measured = true;
    m_isCompact = compact;
    // applyPresentation closes the panel only when the sidebar is shown. With DetailOnly the rail
    // stays on both sides of the threshold, so a crossing has to close it here.
    if (crossed)
        m_library.close();
    applyPresentation();
    if (crossed)
        Q_EMIT isCompactChanged(compact);
}

void WorkspaceNavigationLayout::keyPressEvent(QKeyEvent *event)
{
    // Escape is taken only while the panel is open; otherwise it passes on to the base class, so
    // that parents can still handle it.
    if (event->key() == Qt::Key_Escape && m_library.isPresented()) {
        m_library.close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WorkspaceNavigationLayout::hideEvent(QHideEvent *event)
{
    m_library.close();
    QWidget::hideEvent(event);
}

} // namespace quendel
