#pragma once

#include "ui/shell/workspacesidebaritem.h"

#include <optional>

namespace quendel {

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
/// A value, like the item it builds.
struct WorkspaceCollectionRow {
    static constexpr int settingsButtonSize = 24;

    CollectionRowContent content;
    bool selected = false;
    /// How far the hover look has faded in (0 to 1): the background, and the count giving way to
    /// the ellipsis on an editable row.
    qreal hover = 0;
    /// The collection's icon; it sets its own size and colour.
    WorkspaceSidebarItem::View icon;

    /// `canEdit`, with an absent value counting as true.
    bool isEditable() const { return content.canEdit.value_or(true); }
    /// The count as shown, e.g. "1,234".
    QString countText() const;
    /// The tooltip, safe to hand to Qt (never read as HTML).
    QString toolTip() const;
    /// "Collection settings": the context-menu item, and the ellipsis button's tooltip and name.
    static QString settingsText();

    WorkspaceSidebarItem item() const;
    /// The ellipsis button of a row drawn into `rect`; it takes clicks only while the row is
    /// hovered, and exists only when the row is editable (else a null rectangle).
    QRect settingsButtonRect(const QRect &rect) const;

    void paint(QPainter &painter, const QRect &rect, ColorScheme scheme) const { item().paint(painter, rect, scheme); }
};

} // namespace quendel
