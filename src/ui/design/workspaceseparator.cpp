#include "ui/design/workspaceseparator.h"

#include "ui/design/theme.h"

#include <QPainter>

namespace quendel {

WorkspaceSeparator::WorkspaceSeparator(QWidget *parent, qreal opacity)
    : QWidget(parent)
    , m_opacity(opacity)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void WorkspaceSeparator::paintEvent(QPaintEvent *)
{
    auto &theme = Theme::shared();
    QPainter painter(this);
    painter.fillRect(rect(), theme.systemPrimary(theme.appearance().increasedContrast() ? 0.4 : m_opacity));
}

} // namespace quendel
