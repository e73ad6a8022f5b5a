#pragma once

#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/transcriptrowpainter.h"
#include "ui/shell/workspacecollectionrow.h"

#include <QStyledItemDelegate>
#include <functional>

namespace quendel {

class LibraryPanel;

/// Measures and draws every kind of library panel item: one painter per kind (sidebar items and
/// collection rows, headings, placeholders, transcript rows, the paging row, error lines). Items span
/// the list's width; their content is inset 16 at the sides and 4 apart.
class LibraryPanelDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int sideInset = 16;
    static constexpr int itemSpacing = 4;

    LibraryPanelDelegate(LibraryPanel &panel, QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// The width items are laid out for (the list's viewport), for text that wraps.
    void setWidth(int width) { m_width = width; }
    /// How far the hover look of `row` has faded in (0 to 1); without it, the pointer's row is hovered.
    std::function<qreal(int row)> hoverAmount;
    /// The angle of the spinning indicators, in degrees.
    void setSpinnerAngle(int degrees) { m_spinnerAngle = degrees; }

    /// The part of an item's rectangle its content is drawn in.
    static QRect contentRect(const QRect &itemRect, LibraryPanelItemKind kind);
    /// The sidebar item of the Ask entry or a section entry at `index`.
    static WorkspaceSidebarItem entryItem(const QModelIndex &index, qreal hover);
    /// The row of `collection`.
    static WorkspaceCollectionRow collectionRow(const TranscriptCollection &collection, bool selected, qreal hover,
                                                ColorScheme scheme);
    /// The create button of the collections heading drawn into `itemRect`.
    static QRect createButtonRect(const QRect &itemRect);

private:
    int textHeight(const QString &text, const QFont &font, int width) const;
    void paintHeading(QPainter &painter, const QRect &itemRect, const QModelIndex &index, LibraryPanelItemKind kind) const;
    void paintSpinner(QPainter &painter, const QPointF &centre) const;
    void paintEmptyState(QPainter &painter, const QRect &rect, const QModelIndex &index) const;

    LibraryPanel &m_panel;
    /// Keeps the texts of the rows drawn lately laid out (painting is const to the view).
    mutable TranscriptRowPainter m_transcriptRows;
    int m_width = 280;
    int m_spinnerAngle = 0;
};

} // namespace quendel
