/*
 * Turns pointer, keyboard and scroll events on the panel's flat item list into calls on
 * LibraryPanel. Clicks and Return or Space meet in activate(), which decides by item kind and hit
 * position. State comes back through the model's signals: a reset restores the scroll position,
 * drops the hover and brings selection and spinner up to date, while a data change refreshes the
 * selection and repaints. Scrolling, resizing and a new scroll range run checkPagingRowInView(),
 * which requests a page once per appearance of the paging row.
 */
#include "transcripts/librarypanel/librarypanelview.h"
#include "ui/design/focusring.h"

#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/library/transcriptpermission.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/librarypaneldelegate.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/transcriptcontextactions.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

namespace quendel {

namespace {
using Kind = LibraryPanelItemKind;
// Degrees per tick. At 80 ms a tick, 360 / 30 = 12 ticks make one turn in 960 ms, and the angle
// wraps from 330 to 0 without a jump.
constexpr int spinnerStep = 30;
} // namespace

LibraryPanelView::LibraryPanelView(LibraryPanel &panel, QWidget *parent)
    : QListView(parent)
    , m_panel(panel)
{
    setObjectName(QStringLiteral("libraryPanelList"));
    // The keyboard's ring sits on the current row alone, never around the whole list as well.
    setProperty(FocusRing::ownRingProperty, true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(16);
    // The item views' selection mirrors the window's sidebar selection, so assistive technology
    // hears which item is the current one; clicks and keys never change it themselves.
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No inline editor opens on a double click or key; renaming goes through the panel instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setResizeMode(QListView::Adjust);
    // Each row is asked for its own size, so kinds of item may differ in height.
    setUniformItemSizes(false);
    // Without tracking, move events arrive only while a button is held, and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    // The sidebar's own fill shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    m_delegate = new LibraryPanelDelegate(panel, this);
    // The delegate asks for the hover strength while it paints, so each frame of a fade only has
    // to repaint the viewport.
    m_delegate->hoverAmount = [this](int row) { return hoverAmount(row); };
    for (StateTransition *fade : {&m_hoverIn, &m_hoverOut})
        connect(fade, &StateTransition::frame, viewport(), qOverload<>(&QWidget::update));
    setItemDelegate(m_delegate);
    // Creates the selection model that mirrorSelection() uses, and connects the view's own reset
    // handling ahead of the reset handlers below, which rely on running after it.
    setModel(&panel.model());
    mirrorSelection();

    // A reset keeps the scroll position (polling adds rows at the top, paging at the end).
    connect(&panel.model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_savedScroll = verticalScrollBar()->value(); });
    // Rows move on a reset: the hover follows the pointer again from its next move.
    connect(&panel.model(), &QAbstractItemModel::modelReset, this, [this] { m_hoveredRow = m_fadingRow = -1; });
    connect(&panel.model(), &QAbstractItemModel::modelReset, this, [this] {
        // The layout is forced now because the scroll bar clamps its value to its range: restoring
        // the position before the new rows are measured could cut it short. If the list shrank,
        // the position ends at the new maximum.
        doItemsLayout();
        verticalScrollBar()->setValue(m_savedScroll);
        updateSpinner();
        QTimer::singleShot(0, this, &LibraryPanelView::checkPagingRowInView);
    });
    // A page that ends with the paging row still in view (few rows of a filter found in it, a tall
    // window) shows the row anew; a failed page waits for the user, so a failure does not repeat.
    connect(&panel.list(), &TranscriptListViewModel::isLoadingMoreChanged, this, [this] {
        // After a failure the flag stays set, so the row must leave the view and return before
        // scrolling requests a page again.
        if (m_panel.list().isLoadingMore() || m_panel.list().errorMessage())
            return;
        // Clearing the flag makes a row that is still in view count as a new appearance. The check
        // waits for the event loop, so the other handlers of this signal finish first.
        m_pagingRowWasInView = false;
        QTimer::singleShot(0, this, &LibraryPanelView::checkPagingRowInView);
    });
    connect(&panel.model(), &QAbstractItemModel::dataChanged, this, [this] {
        mirrorSelection();
        viewport()->update();
    });
    connect(&panel.model(), &QAbstractItemModel::modelReset, this, &LibraryPanelView::mirrorSelection);
    // Rows can come into view through a changed layout alone, with no scrolling.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &LibraryPanelView::checkPagingRowInView);
    connect(&Theme::shared(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));

    m_spinner.setInterval(80);
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        m_spinnerAngle = (m_spinnerAngle + spinnerStep) % 360;
        m_delegate->setSpinnerAngle(m_spinnerAngle);
        viewport()->update();
    });
    updateSpinner();

    // A child of the view rather than of the viewport, so it stays in place while the rows scroll.
    m_toast = plainLabel({}, this);
    m_toast->setObjectName(QStringLiteral("libraryToast"));
    m_toast->setAlignment(Qt::AlignCenter);
    m_toast->setContentsMargins(12, 6, 12, 6);
    m_toast->setStyleSheet(QStringLiteral("QLabel { background: rgba(20, 22, 30, 220); color: white; border-radius: 8px; }"));
    m_toast->hide();
    m_toastTimer.setSingleShot(true);
    m_toastTimer.setInterval(2000);
    connect(&m_toastTimer, &QTimer::timeout, m_toast, &QWidget::hide);
    connect(&panel, &LibraryPanel::toastRequested, this, &LibraryPanelView::showToast);
}

// Keeps clicks and arrow keys from touching the selection; they still move the current item.
// mirrorSelection() is unaffected, as it passes its own flags to the selection model.
QItemSelectionModel::SelectionFlags LibraryPanelView::selectionCommand(const QModelIndex &, const QEvent *) const
{
    return QItemSelectionModel::NoUpdate;
}

void LibraryPanelView::mirrorSelection()
{
    const int row = m_panel.model().selectedRow();
    const QModelIndex index = m_panel.model().index(row);
    // Selects only when the selection differs from the single wanted row, so repeated data changes
    // cause no needless selection signals. Row -1 means that nothing is selected.
    if (row < 0)
        selectionModel()->clearSelection();
    else if (!selectionModel()->isSelected(index) || selectionModel()->selectedIndexes().size() != 1)
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

void LibraryPanelView::updateSpinner()
{
    const LibraryPanelModel &model = m_panel.model();
    const bool busy = model.rowOf(Kind::LoadingPlaceholder) >= 0 || model.rowOf(Kind::CollectionsProgress) >= 0
        || m_panel.list().isLoadingMore();
    // Starting an active timer would restart its interval, so frequent resets could hold back the
    // next tick.
    if (busy && !m_spinner.isActive())
        m_spinner.start();
    else if (!busy)
        m_spinner.stop();
}

// The label is sized before it is placed, since its position depends on its size: a 120 by 30
// toast in a 300 by 600 view lands at x = 90, y = 554. A new message restarts the timer and so
// gets its full time.
void LibraryPanelView::showToast(const QString &message)
{
    m_toast->setText(message);
    m_toast->adjustSize();
    m_toast->move((width() - m_toast->width()) / 2, height() - m_toast->height() - 16);
    m_toast->show();
    m_toast->raise();
    m_toastTimer.start();
}

void LibraryPanelView::resizeEvent(QResizeEvent *event)
{
    // The delegate needs the new width before the base class arranges the rows again.
    m_delegate->setWidth(viewport()->width());
    QListView::resizeEvent(event);
    checkPagingRowInView();
}

void LibraryPanelView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    checkPagingRowInView();
}

// Acts on the change from out of view to in view, not on the state itself: while the row stays
// visible, further scroll steps request nothing. A missing row or a hidden view counts as out of
// view and rearms the check.
void LibraryPanelView::checkPagingRowInView()
{
    const int row = m_panel.model().rowOf(Kind::PagingRow);
    bool inView = false;
    if (row >= 0 && isVisible()) {
        const QRect place = visualRect(m_panel.model().index(row));
        inView = place.isValid() && viewport()->rect().intersects(place);
    }
    // A list rebuilt while the row stays in view counts as the same appearance (see the end of a
    // page in the constructor).
    if (inView && !m_pagingRowWasInView)
        m_panel.loadMore();
    m_pagingRowWasInView = inView;
}

// Only one row fades out at a time. Moving from row 4 to row 7 makes 4 the fading row; with both
// transitions at 0.25, hoverAmount() gives 0.25 for row 7 and 0.75 for row 4. Moving on to row 9
// drops what is left of row 4's fade.
void LibraryPanelView::setHoveredRow(int row)
{
    if (row == m_hoveredRow)
        return;
    m_fadingRow = m_hoveredRow;
    m_hoveredRow = row;
    m_hoverOut.start();
    m_hoverIn.start();
    viewport()->update();
}

qreal LibraryPanelView::hoverAmount(int row) const
{
    if (row == m_hoveredRow)
        return m_hoverIn.progress();
    if (row == m_fadingRow)
        return 1.0 - m_hoverOut.progress();
    return 0.0;
}

void LibraryPanelView::mouseMoveEvent(QMouseEvent *event)
{
    // Off the rows, indexAt() gives an invalid index whose row is -1, which ends the hover.
    setHoveredRow(indexAt(event->position().toPoint()).row());
    QListView::mouseMoveEvent(event);
}

void LibraryPanelView::leaveEvent(QEvent *event)
{
    setHoveredRow(-1);
    QListView::leaveEvent(event);
}

void LibraryPanelView::mousePressEvent(QMouseEvent *event)
{
    // Held as a persistent index, which a model reset invalidates: if the list is rebuilt between
    // press and release, the release activates nothing, rather than whatever item now lies under
    // the pointer.
    m_pressed = indexAt(event->position().toPoint());
    QListView::mousePressEvent(event);
}

void LibraryPanelView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex released = indexAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && released.isValid() && released == m_pressed)
        activate(released, event->position().toPoint());
    m_pressed = QModelIndex();
}

void LibraryPanelView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const TranscriptSummary *transcript = m_panel.model().transcriptAt(index.row());
    if (event->button() != Qt::LeftButton || !transcript) {
        QListView::mouseDoubleClickEvent(event);
        return;
    }
    // Copied because the pointer leads into the list's data, which may change once the selection
    // does.
    const TranscriptSummary chosen = *transcript;
    m_panel.selectTranscript(chosen);
    if (grantsPermission(chosen.access, &TranscriptEffectivePermissions::edit))
        m_panel.rename(chosen);
    // The release that follows belongs to the double click.
    m_pressed = QModelIndex();
    event->accept();
}

void LibraryPanelView::keyPressEvent(QKeyEvent *event)
{
    // Return or Space does what a click on the item's middle does: a section, a collection, a
    // heading's fold, a transcript.
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()) {
        activate(currentIndex(), visualRect(currentIndex()).center());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// `position` is in viewport coordinates, like the rectangles it is tested against. Placeholders,
// progress, error and paging rows fall to the default and do nothing.
void LibraryPanelView::activate(const QModelIndex &index, const QPoint &position)
{
    const QRect itemRect = visualRect(index);
    const int row = index.row();
    LibraryPanelModel &model = m_panel.model();
    switch (model.kind(row)) {
    case Kind::AskEntry:
    case Kind::SectionEntry: {
        // The trailing count lies outside the item's button.
        const QRect content = LibraryPanelDelegate::contentRect(itemRect, model.kind(row));
        if (!LibraryPanelDelegate::entryItem(index, 0).buttonRect(content).contains(position))
            return;
        if (model.kind(row) == Kind::AskEntry)
            m_panel.showAsk();
        else
            m_panel.selectSection(index.data(LibraryPanelModel::SectionRole).toInt());
        return;
    }
    case Kind::CollectionsHeading:
        // The create button lies within the heading, so it is tested before the fold. Without a
        // collection to pass, the editor gets nullopt.
        if (LibraryPanelDelegate::createButtonRect(itemRect).contains(position))
            m_panel.openCollectionEditor(std::nullopt);
        else
            m_panel.setCollectionsMenuMinimized(!m_panel.isCollectionsMenuMinimized());
        return;
    case Kind::CollectionRow:
        if (const TranscriptCollection *collection = model.collectionAt(row)) {
            // The ellipsis asks for the settings; the count of a row that is not editable does nothing.
            const QRect content = LibraryPanelDelegate::contentRect(itemRect, Kind::CollectionRow);
            const WorkspaceCollectionRow shown = collectionRow(*collection);
            if (shown.settingsButtonRect(content).contains(position))
                m_panel.openCollectionEditor(*collection);
            else if (shown.item().buttonRect(content).contains(position))
                m_panel.selectCollection(*collection);
        }
        return;
    case Kind::TranscriptsHeading:
        m_panel.toggleRecentExpanded();
        return;
    case Kind::TranscriptRow:
        if (const TranscriptSummary *transcript = model.transcriptAt(row))
            m_panel.selectTranscript(TranscriptSummary(*transcript));
        return;
    default:
        return;
    }
}

// A collection row gets a single settings entry, disabled if the collection is not editable; a
// transcript row gets the panel's actions. Other rows return null, and callers must check for it.
QMenu *LibraryPanelView::makeContextMenu(int row, QWidget *parent)
{
    LibraryPanelModel &model = m_panel.model();
    auto *menu = new QMenu(parent);
    if (const TranscriptCollection *collection = model.collectionAt(row)) {
        QAction *settings = menu->addAction(WorkspaceCollectionRow::settingsText());
        settings->setObjectName(QStringLiteral("collectionSettings"));
        settings->setEnabled(collectionRow(*collection).isEditable());
        // The action may fire after the list was rebuilt, so it carries its own copy of the
        // collection.
        const TranscriptCollection chosen = *collection;
        connect(settings, &QAction::triggered, this, [this, chosen] { m_panel.openCollectionEditor(chosen); });
        return menu;
    }
    const TranscriptSummary *listed = model.transcriptAt(row);
    if (!listed) {
        delete menu;
        return nullptr;
    }
    const TranscriptSummary t = *listed;
    const TranscriptContextActions actions = m_panel.contextActions(t);
    actions.addTo(*menu);
    return menu;
}

void LibraryPanelView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!index.isValid())
        return;
    // Built each time it opens, from the row as it is now.
    QMenu *menu = makeContextMenu(index.row(), this);
    if (!menu)
        return;
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace quendel
