#include "ui/design/workspaceactionbutton.h"

#include "ui/design/focusring.h"
#include "ui/design/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {

constexpr qreal horizontalPadding = 16;
constexpr int minimumButtonWidth = 80;
constexpr int minimumButtonHeight = 34;
constexpr qreal cornerRadius = 10;

} // namespace

WorkspaceActionButton::WorkspaceActionButton(const QString &text, bool primary, QWidget *parent)
    : QAbstractButton(parent)
    , m_primary(primary)
{
    setText(text);
    setFont(Theme::uiFont(13, QFont::Medium));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The keyboard's ring is the application's, along the button's corners.
    setProperty(FocusRing::radiusProperty, cornerRadius);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void WorkspaceActionButton::setPrimary(bool primary)
{
    m_primary = primary;
    update();
}

qreal WorkspaceActionButton::drawOpacity() const
{
    if (!isEnabled())
        return 0.4;
    return isDown() ? 0.75 : 1.0;
}

QSize WorkspaceActionButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const int width = qCeil(metrics.horizontalAdvance(text()) + 2 * horizontalPadding);
    const int height = qCeil(metrics.height());
    return {qMax(minimumButtonWidth, width), qMax(minimumButtonHeight, height)};
}

void WorkspaceActionButton::paintEvent(QPaintEvent *)
{
    auto &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawOpacity());

    const QRectF area = rect();
    QPainterPath shape;
    shape.addRoundedRect(area, cornerRadius, cornerRadius);
    painter.fillPath(shape, theme.color(m_primary ? palette::workspaceAccentColor : palette::surfaceFillColor));

    painter.setFont(font());
    painter.setPen(theme.color(m_primary ? palette::primaryButtonLabelColor : palette::workspacePrimaryTextColor));
    const QRectF textArea = area.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    painter.drawText(textArea, Qt::AlignCenter,
                     QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textArea.width()));
}

} // namespace quendel
