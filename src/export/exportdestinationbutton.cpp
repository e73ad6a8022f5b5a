#include "export/exportdestinationbutton.h"

#include "core/localizedtext.h"
#include "ui/design/focusring.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {

constexpr qreal cornerRadius = 10;
constexpr int buttonHeight = 56;
constexpr qreal sideMargin = 12;

} // namespace

qreal ExportDestinationButtonStyle::fillOpacity() const
{
    if (isSelected)
        return 0.12;
    return isHovered && isEnabled ? 1.0 : 0.55;
}

qreal ExportDestinationButtonStyle::borderOpacity() const
{
    if (isSelected)
        return 1.0;
    if (increasedContrast)
        return 0.4;
    return isHovered && isEnabled ? 0.2 : 0.08;
}

qreal ExportDestinationButtonStyle::opacity() const
{
    if (isPressed)
        return 0.75;
    if (isSelected)
        return 1.0;
    return isEnabled ? 1.0 : 0.55;
}

ExportDestinationButton::ExportDestinationButton(TranscriptExportDestination destination, QWidget *parent)
    : QAbstractButton(parent)
    , m_destination(destination)
{
    setObjectName(QStringLiteral("exportDestination-") + transcriptExportDestinationRawValue(destination));
    setText(transcriptExportDestinationTitle(destination));
    setCheckable(true);
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The keyboard's ring is the application's, along the button's corners.
    setProperty(FocusRing::radiusProperty, cornerRadius);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text());
    connect(this, &QAbstractButton::toggled, this, &ExportDestinationButton::updateAccessibility);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    updateAccessibility();
}

ExportDestinationButtonStyle ExportDestinationButton::buttonStyle() const
{
    return {isChecked(), m_hovered, isEnabled(), isDown(), Theme::shared().appearance().increasedContrast()};
}

QString ExportDestinationButton::symbolName(TranscriptExportDestination destination)
{
    switch (destination) {
    case TranscriptExportDestination::GoogleDocs: return QStringLiteral("doc.text");
    case TranscriptExportDestination::Notion: return QStringLiteral("square.grid.2x2");
    case TranscriptExportDestination::Docx: return QStringLiteral("doc.richtext");
    case TranscriptExportDestination::Pdf: return QStringLiteral("doc.text.image");
    case TranscriptExportDestination::Markdown: return QStringLiteral("text.alignleft");
    case TranscriptExportDestination::Email: break;
    }
    return QStringLiteral("envelope");
}

QString ExportDestinationButton::subtitle(TranscriptExportDestination destination)
{
    switch (destination) {
    case TranscriptExportDestination::GoogleDocs: return QStringLiteral("Google Drive");
    case TranscriptExportDestination::Notion: return localizedEnglishText("Workspace page");
    case TranscriptExportDestination::Docx: return QStringLiteral(".docx");
    case TranscriptExportDestination::Pdf: return QStringLiteral(".pdf");
    case TranscriptExportDestination::Markdown: return QStringLiteral(".md");
    case TranscriptExportDestination::Email: break;
    }
    return localizedEnglishText("Account email");
}

QSize ExportDestinationButton::sizeHint() const
{
    return {200, buttonHeight};
}

QSize ExportDestinationButton::minimumSizeHint() const
{
    return {120, buttonHeight};
}

void ExportDestinationButton::paintEvent(QPaintEvent *)
{
    Theme &theme = Theme::shared();
    const ExportDestinationButtonStyle style = buttonStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(style.opacity());

    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, cornerRadius, cornerRadius);
    painter.fillPath(shape, style.isSelected ? theme.color(palette::workspaceAccentColor, style.fillOpacity())
                                             : theme.color(palette::surfaceFillColor, style.fillOpacity()));
    painter.setPen(QPen(style.isSelected ? theme.color(palette::workspaceAccentColor)
                                         : theme.systemPrimary(style.borderOpacity()),
                        1));
    painter.drawPath(shape);

    const QColor secondary = theme.color(palette::workspaceSecondaryTextColor);
    const QColor accent = theme.color(palette::workspaceAccentColor);
    qreal x = sideMargin;
    symbols::paint(painter, QRectF(x, 0, 24, height()), symbolName(m_destination), style.isSelected ? accent : secondary, 17);
    x += 24 + 10;
    const qreal indicatorWidth = 16;
    const qreal textWidth = width() - x - 10 - indicatorWidth - sideMargin;

    const QFont titleFont = Theme::uiFont(13, QFont::Medium);
    const QFont subtitleFont = Theme::uiFont(11);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    const qreal block = titleMetrics.height() + 3 + subtitleMetrics.height();
    const qreal top = (height() - block) / 2;
    painter.setFont(titleFont);
    painter.setPen(theme.color(palette::workspacePrimaryTextColor));
    painter.drawText(QRectF(x, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont);
    painter.setPen(secondary);
    painter.drawText(QRectF(x, top + titleMetrics.height() + 3, textWidth, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     subtitleMetrics.elidedText(subtitle(m_destination), Qt::ElideRight, textWidth));

    const QRectF indicator(width() - sideMargin - indicatorWidth, 0, indicatorWidth, height());
    if (style.isSelected) {
        symbols::paint(painter, indicator, QStringLiteral("checkmark.circle.fill"), accent, 14);
    } else {
        QColor faint = secondary;
        faint.setAlphaF(0.45f);
        symbols::paint(painter, indicator, QStringLiteral("circle"), faint, 14);
    }
}

void ExportDestinationButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ExportDestinationButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ExportDestinationButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void ExportDestinationButton::updateAccessibility()
{
    setAccessibleDescription(isChecked() ? localizedEnglishText("Selected") : QString());
    update();
}

} // namespace quendel
