#include "ui/shell/workspacecollectionrow.h"

#include "core/localizedtext.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/shell/workspacesidebaritem.h"
#include "ui/design/plaintext.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace quendel {

namespace {

QString collectionSettingsText()
{
    return localizedText(QStringLiteral("collection.settings"), QStringLiteral("Collection settings"));
}

/// The count and, over it, the ellipsis button: which one shows follows the row's hover with the
/// row's fade. Only a visible ellipsis takes clicks; a click elsewhere here does nothing.
class CollectionRowAccessory : public QWidget {
public:
    CollectionRowAccessory(WorkspaceCollectionRow &row, const StateTransition &transition)
        : QWidget(&row)
        , m_row(row)
        , m_transition(transition)
    {
        setMinimumWidth(24);
        setAccessibleName(collectionSettingsText());
    }

    bool ellipsisShown() const { return m_row.isEditable() && m_row.isHovered(); }

    QSize sizeHint() const override
    {
        const int countWidth = QFontMetrics(font()).horizontalAdvance(m_row.countText());
        return {qMax(24, countWidth), 24};
    }

    /// Notes what shows now, as the start of the next fade.
    void noteShown() { m_previouslyShown = ellipsisShown() ? 1.0 : 0.0; }

    void refresh()
    {
        setToolTip(ellipsisShown() ? collectionSettingsText() : QString());
        updateGeometry();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        auto &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = theme.color(palette::workspaceSecondaryTextColor);
        // 0 shows the count, 1 the ellipsis; a row that is not editable always shows its count.
        const qreal shown = m_row.isEditable() ? m_transition.blend(m_previouslyShown, ellipsisShown() ? 1.0 : 0.0) : 0.0;
        painter.setOpacity(1.0 - shown);
        painter.setFont(font());
        painter.setPen(colour);
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, m_row.countText());
        if (shown > 0) {
            painter.setOpacity(shown);
            const QRectF button(width() - 24, (height() - 24) / 2.0, 24, 24);
            symbols::paint(painter, button, QStringLiteral("ellipsis"), colour, 12);
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Taken, so the press never reaches the row's own button.
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (ellipsisShown() && rect().contains(event->position().toPoint()))
            Q_EMIT m_row.settingsRequested();
    }

private:
    /// Where the last fade started (0 count, 1 ellipsis).
    qreal m_previouslyShown = 0.0;
    WorkspaceCollectionRow &m_row;
    const StateTransition &m_transition;
};

} // namespace

WorkspaceCollectionRow::WorkspaceCollectionRow(CollectionRowContent content, bool selected, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    setAttribute(Qt::WA_Hover);
    m_item = new WorkspaceSidebarItem(m_content.displayName, selected, false, this);
    m_item->setSymbol(QStringLiteral("folder"));
    auto *accessory = new CollectionRowAccessory(*this, m_transition);
    m_accessory = accessory;
    m_item->setTrailingWidget(accessory);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_item);

    m_settingsAction = new QAction(collectionSettingsText(), this);
    connect(m_settingsAction, &QAction::triggered, this, &WorkspaceCollectionRow::settingsRequested);
    connect(m_item, &WorkspaceSidebarItem::activated, this, &WorkspaceCollectionRow::selectRequested);
    connect(&m_transition, &StateTransition::frame, accessory, qOverload<>(&QWidget::update));
    applyContent();
}

void WorkspaceCollectionRow::setContent(CollectionRowContent content)
{
    m_content = std::move(content);
    applyContent();
}

void WorkspaceCollectionRow::setSelected(bool selected)
{
    m_item->setSelected(selected);
}

void WorkspaceCollectionRow::setIconWidget(QWidget *icon)
{
    m_item->setIconWidget(icon);
}

QString WorkspaceCollectionRow::countText() const
{
    return QLocale().toString(m_content.transcriptsCount.value_or(0));
}

void WorkspaceCollectionRow::applyContent()
{
    m_item->setTitle(m_content.displayName);
    QString tip = m_content.displayName;
    if (m_content.creatorName)
        tip += QStringLiteral(" · ") + *m_content.creatorName;
    setToolTip(plainRichText(tip));
    m_item->setToolTip(plainRichText(tip));
    m_settingsAction->setEnabled(isEditable());
    static_cast<CollectionRowAccessory *>(m_accessory)->refresh();
}

void WorkspaceCollectionRow::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    auto *accessory = static_cast<CollectionRowAccessory *>(m_accessory);
    accessory->noteShown();
    m_hovered = hovered;
    m_transition.start();
    accessory->refresh();
}

void WorkspaceCollectionRow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void WorkspaceCollectionRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void WorkspaceCollectionRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(m_settingsAction);
    menu.exec(event->globalPos());
}

} // namespace quendel
