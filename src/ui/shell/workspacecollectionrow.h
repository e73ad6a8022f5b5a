#pragma once

#include "ui/design/statetransition.h"

#include <QWidget>
#include <optional>

class QAction;

namespace quendel {

class WorkspaceSidebarItem;

/// What a collection row shows of one collection.
struct CollectionRowContent {
    /// The collection's display name (its trimmed name, or the "Untitled collection" text).
    QString displayName;
    /// Whether the user may edit the collection; absent counts as editable.
    std::optional<bool> canEdit;
    /// Transcripts in the collection; absent shows 0.
    std::optional<qint64> transcriptsCount;
    /// The creator's display name, when the service sent one.
    std::optional<QString> creatorName;
};

/// The sidebar row of one transcript collection: a `WorkspaceSidebarItem` with the collection's
/// icon and name and, trailing, its transcript count (grouped by the user's locale). Hovering an
/// editable row fades the count out and an ellipsis button in, which asks for the collection's
/// settings; the context menu offers "Collection settings" too, disabled when the collection is
/// not editable. The tooltip is the name, followed by " · " and the creator when there is one.
class WorkspaceCollectionRow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool hovered READ isHovered)
public:
    WorkspaceCollectionRow(CollectionRowContent content, bool selected, QWidget *parent = nullptr);

    const CollectionRowContent &content() const { return m_content; }
    void setContent(CollectionRowContent content);
    void setSelected(bool selected);
    /// The collection's icon, drawn in the row's icon column (the folder symbol until set).
    void setIconWidget(QWidget *icon);

    /// `canEdit`, with an absent value counting as true.
    bool isEditable() const { return m_content.canEdit.value_or(true); }
    bool isHovered() const { return m_hovered; }
    /// The count as shown, e.g. "1,234".
    QString countText() const;

    WorkspaceSidebarItem *item() const { return m_item; }
    /// The trailing accessory (count and ellipsis).
    QWidget *accessory() const { return m_accessory; }
    /// The "Collection settings" action of the context menu.
    QAction *settingsAction() const { return m_settingsAction; }

Q_SIGNALS:
    /// The row was clicked (outside the accessory).
    void selectRequested();
    /// The ellipsis button or the context-menu item was chosen.
    void settingsRequested();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setHovered(bool hovered);
    void applyContent();

    CollectionRowContent m_content;
    bool m_hovered = false;
    WorkspaceSidebarItem *m_item = nullptr;
    QWidget *m_accessory = nullptr;
    QAction *m_settingsAction = nullptr;
    StateTransition m_transition;
};

} // namespace quendel
