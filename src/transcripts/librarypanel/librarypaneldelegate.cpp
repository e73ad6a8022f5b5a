/*
 * Lays out and draws the rows of the library list by switching on the kind that each model index
 * reports. Measuring and painting are separate passes that share the gap constants and
 * contentRect, so a change to one kind's layout has to be made in sizeHint and in its painting
 * together. Plain texts and flags come through the model's roles, while transcripts and
 * collections are fetched from the panel's model as whole objects. The view feeds in the layout
 * width, the spinner angle and the hover amounts; the delegate animates nothing by itself and
 * shows whatever values it holds at the next paint.
 */
#include "transcripts/librarypanel/librarypaneldelegate.h"

#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/transcriptrowpainter.h"
#include "collections/collectioninlineicon.h"
#include "ui/design/focusring.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/shell/workspacecollectionrow.h"

#include <QFontMetrics>
#include <QPainter>

namespace quendel {

namespace {

using Kind = LibraryPanelItemKind;
using Role = LibraryPanelModel::Role;

// The vertical gaps and paddings below enter both the height sizeHint reports and the offsets used
// in painting, so changing a value here keeps the two passes in agreement.
constexpr int headingInset = 12;
constexpr int headingTopGap = 16;
constexpr int headingBottomGap = 4;
constexpr int askBottomGap = 8;
constexpr int placeholderPadding = 18;
constexpr int placeholderSpacing = 6;
constexpr int errorPadding = 12;
constexpr int spinnerSize = 16;
constexpr int pagingRowHeight = 20;
constexpr int createButtonSize = 24;

/// The headings' font: 11, medium.
QFont smallMediumFont()
{
    return Theme::uiFont(11, QFont::Medium);
}

QFont captionFont()
{
    return Theme::uiFont(11);
}

// The library heading follows the Ask entry, which already ends in its own gap of 8, so it adds
// none above itself. Both the measuring and the drawing of headings ask here.
int headingTopGapFor(Kind kind)
{
    return kind == Kind::LibraryHeading ? 0 : headingTopGap;
}

} // namespace

LibraryPanelDelegate::LibraryPanelDelegate(LibraryPanel &panel, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_panel(panel)
{
}

// Takes the spacing off the bottom only, so the gap between two items belongs to the upper one. An
// item 280 wide at x 0 gets content 248 wide starting at x 16. The Ask entry gives up 8 more at
// the bottom, the same 8 that sizeHint adds for it.
QRect LibraryPanelDelegate::contentRect(const QRect &itemRect, LibraryPanelItemKind kind)
{
    QRect content = itemRect.adjusted(sideInset, 0, -sideInset, -itemSpacing);
    if (kind == Kind::AskEntry)
        content.setBottom(content.bottom() - askBottomGap);
    return content;
}

WorkspaceSidebarItem LibraryPanelDelegate::entryItem(const QModelIndex &index, qreal hover)
{
    WorkspaceSidebarItem item;
    item.title = index.data().toString();
    item.selected = index.data(Role::SelectedRole).toBool();
    item.isAI = index.data(Role::AssistantRole).toBool();
    item.hover = hover;
    item.icon = WorkspaceSidebarItem::symbol(index.data(Role::SymbolRole).toString());
    // The trailing part stays unset for an empty text, which is how the model reports an unknown
    // count or a section without one.
    if (const QString trailing = index.data(Role::TrailingRole).toString(); !trailing.isEmpty()) {
        item.trailing = WorkspaceSidebarItem::text(trailing);
        item.trailingWidth = WorkspaceSidebarItem::textWidth(trailing);
    }
    return item;
}

// Completes the row built by the free function of the same name with the state that only painting
// knows: selection, hover and the icon.
WorkspaceCollectionRow LibraryPanelDelegate::collectionRow(const TranscriptCollection &collection, bool selected,
                                                           qreal hover, ColorScheme scheme)
{
    // The qualification is needed: inside the class the bare name finds this four-argument member
    // and hides the free function.
    WorkspaceCollectionRow row = quendel::collectionRow(collection);
    row.selected = selected;
    row.hover = hover;
    // The collection and scheme are captured by value, so the icon callback does not depend on the
    // caller's reference staying alive. The colour it is offered is ignored.
    row.icon = [collection, scheme](QPainter &painter, const QRect &rect, const QColor &) {
        CollectionInlineIcon::paint(painter, QRectF(rect), collection, scheme);
    };
    return row;
}

// Takes the full item rectangle, not the content rectangle, and applies the insets itself. An item
// at 0,0 of 280 by 48 leaves the area x 28 to 251, y 16 to 39, and the button becomes 24 by 24 at
// 228,16.
QRect LibraryPanelDelegate::createButtonRect(const QRect &itemRect)
{
    const QRect content = contentRect(itemRect, Kind::CollectionsHeading)
                              .adjusted(headingInset, headingTopGap, -headingInset, -headingBottomGap);
    // QRect's right edge is the last pixel inside, hence the + 1 in x. The centre of an even
    // height rounds down (16 to 39 gives 27), and the + 1 in y makes up for it: 27 - 12 + 1 = 16.
    return {content.right() - createButtonSize + 1, content.center().y() - createButtonSize / 2 + 1, createButtonSize,
            createButtonSize};
}

// Measures wrapped text in a rectangle of practically unlimited height. The width is kept at 1 or
// more, because a very narrow panel could make it zero or negative after the paddings.
int LibraryPanelDelegate::textHeight(const QString &text, const QFont &font, int width) const
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, qMax(1, width), 100000), Qt::TextWordWrap | Qt::AlignHCenter, text)
        .height();
}

// Ignores the option and measures for the width given to setWidth, so a stale width makes wrapped
// texts come out too tall or too short.
QSize LibraryPanelDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto kind = Kind(index.data(Role::KindRole).toInt());
    const int contentWidth = m_width - 2 * sideInset;
    int height = 0;
    switch (kind) {
    case Kind::AskEntry:
        height = WorkspaceSidebarItem::height + askBottomGap;
        break;
    case Kind::SectionEntry:
    case Kind::CollectionRow:
        height = WorkspaceSidebarItem::height;
        break;
    case Kind::LibraryHeading:
    case Kind::TranscriptsHeading:
        height = headingTopGapFor(kind) + QFontMetrics(smallMediumFont()).height() + headingBottomGap;
        break;
    case Kind::CollectionsHeading:
        // The heading must be tall enough for the create button as well as its text. With a font
        // lower than 24 this gives 16 + 24 + 4 = 44, and 48 with the item spacing.
        height = headingTopGap + qMax(QFontMetrics(smallMediumFont()).height(), createButtonSize) + headingBottomGap;
        break;
    case Kind::CollectionsProgress:
        height = spinnerSize + 2 * errorPadding;
        break;
    case Kind::CollectionsError:
    case Kind::ListError:
        // The width must match the text rectangle in paint: at a list width of 280 the content is
        // 248 and the text wraps at 224.
        height = textHeight(index.data().toString(), captionFont(), contentWidth - 2 * errorPadding) + 2 * errorPadding;
        break;
    case Kind::LoadingPlaceholder:
        height = 2 * placeholderPadding + spinnerSize + placeholderSpacing + QFontMetrics(captionFont()).height();
        break;
    case Kind::EmptyPlaceholder:
        // Adds up the symbol, title and wrapped subtitle in the order paintEmptyState stacks them,
        // with the same fonts. A font changed in only one of the two places would shift or cut the
        // text.
        height = 2 * placeholderPadding + QFontMetrics(symbols::font(IconSet::ForkAwesome, 20)).height()
            + placeholderSpacing + QFontMetrics(Theme::uiFont(13, QFont::DemiBold)).height() + placeholderSpacing
            + textHeight(index.data(Role::SubtitleRole).toString(), captionFont(), contentWidth);
        break;
    case Kind::TranscriptRow:
        // A row whose transcript is gone from the list keeps height 0, so only the item spacing
        // remains until the model is rebuilt.
        if (const TranscriptSummary *transcript = m_panel.model().transcriptAt(index.row()))
            height = TranscriptRowPainter::height(*transcript);
        break;
    case Kind::PagingRow:
        height = pagingRowHeight;
        break;
    }
    return {m_width, height + itemSpacing};
}

void LibraryPanelDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto kind = Kind(index.data(Role::KindRole).toInt());
    const QRect rect = contentRect(option.rect, kind);
    const ColorScheme scheme = Theme::shared().scheme();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    // Without a callback the hover look is all or nothing: 1 for the row under the pointer, 0 for
    // the others.
    const qreal hover = hoverAmount ? hoverAmount(index.row()) : (hovered ? 1.0 : 0.0);
    painter->save();
    switch (kind) {
    case Kind::AskEntry:
    case Kind::SectionEntry:
        entryItem(index, hover).paint(*painter, rect, scheme);
        break;
    case Kind::CollectionRow:
        if (const TranscriptCollection *collection = m_panel.model().collectionAt(index.row()))
            collectionRow(*collection, index.data(Role::SelectedRole).toBool(), hover, scheme).paint(*painter, rect, scheme);
        break;
    case Kind::LibraryHeading:
    case Kind::CollectionsHeading:
    case Kind::TranscriptsHeading:
        // Headings get the whole item rectangle because paintHeading and createButtonRect call
        // contentRect themselves; passing the content rectangle would inset them twice.
        paintHeading(*painter, option.rect, index, kind);
        break;
    case Kind::CollectionsProgress:
        paintSpinner(*painter, rect.center());
        break;
    case Kind::CollectionsError:
    case Kind::ListError:
        painter->setFont(captionFont());
        painter->setPen(QColor(Qt::red));
        painter->drawText(rect.adjusted(errorPadding, errorPadding, -errorPadding, -errorPadding),
                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, index.data().toString());
        break;
    case Kind::LoadingPlaceholder: {
        const int top = rect.top() + placeholderPadding;
        paintSpinner(*painter, QPointF(rect.center().x(), top + spinnerSize / 2.0));
        painter->setFont(captionFont());
        painter->setPen(palette::workspaceSecondaryTextColor.resolve(scheme));
        painter->drawText(QRect(rect.left(), top + spinnerSize + placeholderSpacing, rect.width(),
                                QFontMetrics(captionFont()).height()),
                          Qt::AlignHCenter | Qt::AlignVCenter, index.data().toString());
        break;
    }
    case Kind::EmptyPlaceholder:
        paintEmptyState(*painter, rect, index);
        break;
    case Kind::TranscriptRow:
        // The current time and zone are read at each paint, so a zone set on the panel takes
        // effect with the next repaint and needs no model change.
        if (const TranscriptSummary *transcript = m_panel.model().transcriptAt(index.row()))
            m_transcriptRows.paint(*painter, rect, *transcript,
                                        {index.data(Role::SelectedRole).toBool(), hover, scheme},
                                        m_panel.clock().now(), m_panel.timeZone());
        break;
    case Kind::PagingRow:
        // The paging row keeps its height while idle and merely stays blank, so the rows do not
        // move when loading starts or ends.
        if (index.data(Role::BusyRole).toBool())
            paintSpinner(*painter, rect.center());
        break;
    }
    // The keyboard's current item wears the theme's ring while the keyboard moves the focus (not
    // after a click), and only when it is a row the user can act on.
    const bool actionable = kind != Kind::LibraryHeading && kind != Kind::CollectionsProgress
        && kind != Kind::LoadingPlaceholder && kind != Kind::EmptyPlaceholder && kind != Kind::PagingRow
        && kind != Kind::CollectionsError && kind != Kind::ListError;
    if (option.state.testFlag(QStyle::State_HasFocus) && actionable && option.widget
        && FocusRing::target() == option.widget) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Theme::shared().color(palette::workspaceAccentColor), 2));
        painter->setBrush(Qt::NoBrush);
        // Insetting by 1 keeps the stroke, which is 2 wide and centred on the outline, inside the
        // content rectangle.
        painter->drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 8, 8);
    }
    painter->restore();
}

// Draws the symbol at the right end first and moves the text's right limit past it, so a long
// title is elided before it can run under the button or chevron. The library heading has no symbol
// and uses the full width.
void LibraryPanelDelegate::paintHeading(QPainter &painter, const QRect &itemRect, const QModelIndex &index,
                                        LibraryPanelItemKind kind) const
{
    const QRect area = contentRect(itemRect, kind).adjusted(headingInset, headingTopGapFor(kind), -headingInset, -headingBottomGap);
    const QColor colour = palette::workspaceSecondaryTextColor.resolve(Theme::shared().scheme());
    int right = area.right();
    if (kind == Kind::CollectionsHeading) {
        symbols::paint(painter, QRectF(createButtonRect(itemRect)),
                       QStringLiteral("plus"), colour, 12);
        right -= createButtonSize + 8;
    } else if (kind == Kind::TranscriptsHeading) {
        const bool expanded = index.data(Role::ExpandedRole).toBool();
        // The chevron's box is 12 wide and ends flush with the area: with a right edge of 251 it
        // covers 240 to 251.
        symbols::paint(painter, QRectF(area.right() - 11, area.top(), 12, area.height()),
                       expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), colour, 9);
        right -= 20;
    }
    painter.setFont(smallMediumFont());
    painter.setPen(colour);
    const QRect text(area.left(), area.top(), right - area.left(), area.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(smallMediumFont()).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
}

// Draws a three-quarter ring around the centre. The radius is 16 / 2 - 2 = 6, and half the pen's
// width brings the ring to 7, inside the 16 reserved for it.
void LibraryPanelDelegate::paintSpinner(QPainter &painter, const QPointF &centre) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette::workspaceSecondaryTextColor.resolve(Theme::shared().scheme()), 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal radius = spinnerSize / 2.0 - 2;
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. Negating the start makes
    // a growing spinner angle turn the ring clockwise: 30 degrees starts at -480.
    painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), -m_spinnerAngle * 16,
                    270 * 16);
    painter.restore();
}

// Stacks symbol, title and subtitle downwards, moving y by the same heights and spacings that
// sizeHint summed.
void LibraryPanelDelegate::paintEmptyState(QPainter &painter, const QRect &rect, const QModelIndex &index) const
{
    const ColorScheme scheme = Theme::shared().scheme();
    const QColor secondary = palette::workspaceSecondaryTextColor.resolve(scheme);
    int y = rect.top() + placeholderPadding;
    const int symbolHeight = QFontMetrics(symbols::font(IconSet::ForkAwesome, 20)).height();
    symbols::paint(painter, QRectF(rect.left(), y, rect.width(), symbolHeight), index.data(Role::SymbolRole).toString(),
                   secondary, 20);
    y += symbolHeight + placeholderSpacing;
    const QFont titleFont = Theme::uiFont(13, QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(palette::workspacePrimaryTextColor.resolve(scheme));
    const int titleHeight = QFontMetrics(titleFont).height();
    painter.drawText(QRect(rect.left(), y, rect.width(), titleHeight), Qt::AlignCenter, index.data().toString());
    y += titleHeight + placeholderSpacing;
    painter.setFont(captionFont());
    painter.setPen(secondary);
    // The subtitle may use what is left of the item, bottom padding included, which gives some
    // slack if it wraps differently from the measurement.
    painter.drawText(QRect(rect.left(), y, rect.width(), rect.bottom() - y), Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop,
                     index.data(Role::SubtitleRole).toString());
}

} // namespace quendel
