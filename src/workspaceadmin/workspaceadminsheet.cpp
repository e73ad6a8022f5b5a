#include "workspaceadmin/workspaceadminsheet.h"

#include "core/localizedtext.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceseparator.h"
#include "workspaceadmin/workspaceadminpane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quendel {

WorkspaceAdminSheet::WorkspaceAdminSheet(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(sheetSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_title = new QLabel(localizedText(title, title), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::uiFont(20, QFont::DemiBold));
    m_title->setAccessibleName(m_title->text());
    // The padding belongs to a layout: a label's own contents margins are reset when it is polished.
    auto *titleRow = new QVBoxLayout;
    titleRow->setContentsMargins(24, 24, 24, 12);
    titleRow->addWidget(m_title);
    layout->addLayout(titleRow);

    m_pane = new WorkspaceAdminPane(this);
    layout->addWidget(m_pane, 1);
    layout->addWidget(new WorkspaceSeparator(this));

    auto *footerHost = new QWidget(this);
    m_footer = new QHBoxLayout(footerHost);
    m_footer->setContentsMargins(20, 20, 20, 20);
    m_footer->setSpacing(12);
    layout->addWidget(footerHost);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QColor WorkspaceAdminSheet::backgroundColor()
{
    return Theme::shared().isDark() ? QColor(19, 21, 28) : QColor::fromRgbF(0.985f, 0.986f, 0.993f);
}

void WorkspaceAdminSheet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), backgroundColor());
}

} // namespace quendel
