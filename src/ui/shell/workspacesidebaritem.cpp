#include "ui/shell/workspacesidebaritem.h"

#include "ui/design/selectableaccessibility.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {

constexpr int iconColumnWidth = 20;
constexpr int iconTitleSpacing = 12;

/// The clickable part of a sidebar row: the icon column and the title, over the whole width left
/// to it.
class SidebarItemButton : public QAbstractButton {
public:
    SidebarItemButton(WorkspaceSidebarItem &item)
        : QAbstractButton(&item)
        , m_item(item)
    {
        setMinimumHeight(32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setFocusPolicy(Qt::TabFocus);
    }

    void setSymbol(const QString &symbol)
    {
        m_symbol = symbol;
        update();
    }

    void setIconWidget(QWidget *icon)
    {
        delete m_icon;
        m_icon = icon;
        if (icon) {
            icon->setParent(this);
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            icon->show();
            placeIcon();
        }
        update();
    }

    QSize sizeHint() const override { return {iconColumnWidth + iconTitleSpacing + 80, 32}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        placeIcon();
        QAbstractButton::resizeEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        auto &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF iconColumn(0, 0, iconColumnWidth, height());
        if (!m_icon && !m_symbol.isEmpty()) {
            symbols::paint(painter, iconColumn, m_symbol,
                           theme.color(m_item.isAI() ? palette::workspaceAssistantColor
                                                     : palette::workspaceSecondaryTextColor),
                           15);
        }
        const QFont titleFont = Theme::uiFont(13, m_item.isSelected() ? QFont::Medium : QFont::Normal);
        painter.setFont(titleFont);
        painter.setPen(theme.color(m_item.isAI() ? palette::workspaceAssistantColor : palette::workspacePrimaryTextColor));
        const QRectF titleArea(iconColumnWidth + iconTitleSpacing, 0, width() - iconColumnWidth - iconTitleSpacing,
                               height());
        painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(titleFont).elidedText(m_item.title(), Qt::ElideRight, titleArea.width()));
        if (hasFocus()) {
            painter.setPen(QPen(theme.color(palette::workspaceAccentColor, 0.7), 1.5));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
    }

private:
    void placeIcon()
    {
        if (!m_icon)
            return;
        const QSize hint = m_icon->sizeHint().boundedTo(QSize(iconColumnWidth, height()));
        m_icon->setGeometry((iconColumnWidth - hint.width()) / 2, (height() - hint.height()) / 2, hint.width(),
                            hint.height());
    }

    WorkspaceSidebarItem &m_item;
    QString m_symbol;
    QPointer<QWidget> m_icon;
};

} // namespace

WorkspaceSidebarItem::WorkspaceSidebarItem(const QString &title, bool selected, bool isAI, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_selected(selected)
    , m_isAI(isAI)
    , m_previousLook{selected, false}
{
    installSelectableAccessibility();
    setAttribute(Qt::WA_Hover);
    setAccessibleName(title);
    auto *button = new SidebarItemButton(*this);
    button->setAccessibleName(title);
    m_button = button;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    layout->addWidget(m_button, 1);
    connect(m_button, &QAbstractButton::clicked, this, &WorkspaceSidebarItem::activated);
    connect(&m_transition, &StateTransition::frame, this, qOverload<>(&QWidget::update));
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        applyTrailingColour();
        update();
        m_button->update();
    });
}

void WorkspaceSidebarItem::setTitle(const QString &title)
{
    m_title = title;
    setAccessibleName(title);
    m_button->setAccessibleName(title);
    m_button->update();
}

void WorkspaceSidebarItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    changeLook([&] { m_selected = selected; });
    m_button->update();
    // A state change is announced with the state that changed (the plain event asserts on it).
    QAccessible::State state;
    state.selected = true;
    QAccessibleStateChangeEvent changed(this, state);
    QAccessible::updateAccessibility(&changed);
}

void WorkspaceSidebarItem::setSymbol(const QString &symbol)
{
    static_cast<SidebarItemButton *>(m_button)->setSymbol(symbol);
}

void WorkspaceSidebarItem::setIconWidget(QWidget *icon)
{
    static_cast<SidebarItemButton *>(m_button)->setIconWidget(icon);
}

void WorkspaceSidebarItem::setTrailingWidget(QWidget *trailing)
{
    delete m_trailing;
    m_trailing = trailing;
    if (!trailing)
        return;
    trailing->setFont(Theme::uiFont(12));
    applyTrailingColour();
    static_cast<QHBoxLayout *>(layout())->addWidget(trailing, 0, Qt::AlignVCenter);
}

void WorkspaceSidebarItem::applyTrailingColour()
{
    if (!m_trailing)
        return;
    QPalette colours = m_trailing->palette();
    colours.setColor(QPalette::WindowText, Theme::shared().color(palette::workspaceSecondaryTextColor));
    m_trailing->setPalette(colours);
}

QColor WorkspaceSidebarItem::fillFor(Look look) const
{
    auto &theme = Theme::shared();
    if (m_isAI)
        return theme.color(palette::workspaceAssistantColor, look.selected || look.hovered ? 0.18 : 0.12);
    if (look.selected)
        return theme.color(palette::selectedItemFillColor);
    if (look.hovered)
        return theme.color(palette::workspacePrimaryTextColor, 0.045);
    return Qt::transparent;
}

QColor WorkspaceSidebarItem::backgroundColor() const
{
    return fillFor({m_selected, m_hovered});
}

void WorkspaceSidebarItem::changeLook(const std::function<void()> &change)
{
    // The fade starts from what is on screen now, even mid-way through an earlier fade.
    m_previousLook = {m_selected, m_hovered};
    change();
    m_transition.start();
    update();
}

void WorkspaceSidebarItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect(), 8, 8);
    painter.fillPath(shape, m_transition.blend(fillFor(m_previousLook), backgroundColor()));
}

void WorkspaceSidebarItem::enterEvent(QEnterEvent *event)
{
    changeLook([this] { m_hovered = true; });
    Q_EMIT hoveredChanged(true);
    QWidget::enterEvent(event);
}

void WorkspaceSidebarItem::leaveEvent(QEvent *event)
{
    changeLook([this] { m_hovered = false; });
    Q_EMIT hoveredChanged(false);
    QWidget::leaveEvent(event);
}

} // namespace quendel
