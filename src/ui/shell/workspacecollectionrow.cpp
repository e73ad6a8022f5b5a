/*
 * Turns the content of a collection row into a `WorkspaceSidebarItem`, which does the layout and
 * painting. `item` supplies the accessory that fades between count and ellipsis, and
 * `settingsButtonRect` builds the same item to find where that accessory stands. Nothing is
 * cached, so a changed field shows in the next call.
 */
#include "ui/shell/workspacecollectionrow.h"

#include "core/localizedtext.h"
#include "ui/design/plaintext.h"
#include "ui/design/symbols.h"

#include <QLocale>
#include <QPainter>

namespace quendel {

QString WorkspaceCollectionRow::countText() const
{
    return QLocale().toString(content.transcriptsCount.value_or(0));
}

QString WorkspaceCollectionRow::toolTip() const
{
    QString tip = content.displayName;
    if (content.creatorName)
        tip += QStringLiteral(" · ") + *content.creatorName;
    return plainRichText(tip);
}

QString WorkspaceCollectionRow::settingsText()
{
    return localizedText(QStringLiteral("collection.settings"), QStringLiteral("Collection settings"));
}

WorkspaceSidebarItem WorkspaceCollectionRow::item() const
{
    WorkspaceSidebarItem item;
    item.title = content.displayName;
    item.selected = selected;
    item.hover = hover;
    item.icon = icon;
    const QString count = countText();
    // Room for the wider of the two, whatever the hover: a count 10 wide still reserves 24, so the
    // title's space does not change during the fade.
    item.trailingWidth = qMax(settingsButtonSize, WorkspaceSidebarItem::textWidth(count));
    // 0 shows the count, 1 the ellipsis; a row that is not editable always shows its count.
    const qreal ellipsis = isEditable() ? hover : 0.0;
    // The captures are copies, so the closure stays valid after this row is gone. At a hover of
    // 0.25 an editable row draws the count at 0.75 opacity and the ellipsis at 0.25.
    item.trailing = [count, ellipsis](QPainter &painter, const QRect &rect, const QColor &color) {
        painter.save();
        if (ellipsis < 1) {
            painter.setOpacity(1.0 - ellipsis);
            painter.setPen(color);
            painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter, count);
        }
        if (ellipsis > 0) {
            painter.setOpacity(ellipsis);
            // `QRect::right()` is the last column inside, hence the + 1: an accessory 30 wide from
            // 100 ends at 129, and the button starts at 106.
            const QRectF button(rect.right() + 1 - settingsButtonSize, rect.center().y() + 1 - settingsButtonSize / 2.0,
                                settingsButtonSize, settingsButtonSize);
            symbols::paint(painter, button, QStringLiteral("ellipsis"), color, 12);
        }
        painter.restore();
    };
    return item;
}

QRect WorkspaceCollectionRow::settingsButtonRect(const QRect &rect) const
{
    if (!isEditable())
        return {};
    // Must match the place where `item` paints the ellipsis. In a row 32 high from 0 the centre is
    // 15, so the button spans 24 from 4.
    const QRect accessory = item().trailingRect(rect);
    return {accessory.right() + 1 - settingsButtonSize, accessory.center().y() + 1 - settingsButtonSize / 2,
            settingsButtonSize, settingsButtonSize};
}

} // namespace quendel
