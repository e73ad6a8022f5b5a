#pragma once

#include "ui/design/statetransition.h"

#include <QListView>
#include <QPointer>
#include <QTimer>

class QLabel;
class QMenu;

namespace quendel {

class LibraryPanel;
class LibraryPanelDelegate;
struct TranscriptSummary;

/// The library panel as one list view over the panel's shared items: clicks choose entries,
/// sections, collections and transcripts; headings fold their lists; a double click on a
/// transcript also renames it (when allowed); the arrows move the keyboard's current item (ringed
/// while the list has the focus) and Return or Space acts on it as a click would; the context
/// menu offers a transcript's actions. The paging row asks for the next page each time the
/// visible range reaches it, and again when a page ends with it still in view.
class LibraryPanelView : public QListView {
    Q_OBJECT
public:
    explicit LibraryPanelView(LibraryPanel &panel, QWidget *parent = nullptr);

    LibraryPanel &panel() const { return m_panel; }
    LibraryPanelDelegate &delegate() const { return *m_delegate; }

    /// The context menu of the transcript in `row`, as it would open now (the caller owns it).
    QMenu *makeContextMenu(int row, QWidget *parent);
    /// The text of the last notice ("Link copied"), shown for 2 s over the list.
    QLabel *toast() const { return m_toast; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event) const override;

private:
    void activate(const QModelIndex &index, const QPoint &position);
    /// Selects the items that are the window's sidebar selection.
    void mirrorSelection();
    void checkPagingRowInView();
    void updateSpinner();
    void showToast(const QString &message);
    /// The pointer's row fades its hover look in, the row it left fades out (0.15 s).
    void setHoveredRow(int row);
    qreal hoverAmount(int row) const;

    LibraryPanel &m_panel;
    LibraryPanelDelegate *m_delegate = nullptr;
    QPersistentModelIndex m_pressed;
    bool m_pagingRowWasInView = false;
    int m_savedScroll = 0;
    QTimer m_spinner;
    int m_spinnerAngle = 0;
    QLabel *m_toast = nullptr;
    QTimer m_toastTimer;
    int m_hoveredRow = -1;
    int m_fadingRow = -1;
    StateTransition m_hoverIn;
    StateTransition m_hoverOut;
};

} // namespace quendel
