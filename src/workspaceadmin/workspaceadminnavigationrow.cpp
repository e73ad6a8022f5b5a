/*
 * Draws a clickable row with a symbol, a title over a subtitle, an optional "Current" mark and a
 * chevron. The constructor and `update` store the texts and flag that `paintEvent` reads, and both
 * pass the title through `setTitle`. `sizeHint`, `currentMarkRect` and `paintEvent` measure with
 * the same fonts and constants, so a change to one has to be matched in the others.
 */
#include "workspaceadmin/workspaceadminnavigationrow.h"

#include "core/localizedtext.h"
#include "ui/design/focusring.h"
#include "ui/design/mnemonicsafe.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quendel {

namespace {

constexpr int verticalPadding = 6;
constexpr int symbolWidth = 24;
constexpr int spacing = 12;
constexpr int chevronWidth = 12;

QFont titleFont() { return Theme::uiFont(13, QFont::Medium); }
QFont subtitleFont() { return Theme::uiFont(12); }
QFont markFont() { return Theme::uiFont(11, QFont::Medium); }

QString currentText() { return localizedEnglishText("Current"); }

} // namespace

WorkspaceAdminNavigationRow::WorkspaceAdminNavigationRow(const QString &title, const QString &subtitle,
                                                         const QString &symbol, bool current, QWidget *parent)
    : QAbstractButton(parent)
    , m_subtitle(subtitle)
    , m_symbol(symbol)
    , m_current(current)
{
    // Called in the body because it sets the button text and accessible name along with `m_title`.
    setTitle(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The four-argument `update` of this class hides the inherited one, so the slot is named
    // through `QWidget`, and `qOverload<>` selects its version without arguments.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void WorkspaceAdminNavigationRow::update(const QString &title, const QString &subtitle, const QString &symbol,
                                         bool current)
{
    setTitle(title);
    setAccessibleDescription(subtitle);
    m_subtitle = subtitle;
    m_symbol = symbol;
    m_current = current;
    // Only a repaint is needed: the size hint does not depend on the texts. The qualification is
    // required, as above.
    QWidget::update();
}

void WorkspaceAdminNavigationRow::setTitle(const QString &title)
{
    // Titles are organization names from outside: painted as written, and the button's text
    // doubles each "&" so that none becomes a keyboard shortcut.
    m_title = title;
    // "R&D" becomes "R&&D" here, while `m_title` and the accessible name keep the single "&".
    setText(mnemonicSafe(title));
    setAccessibleName(title);
}

QSize WorkspaceAdminNavigationRow::sizeHint() const
{
    // Must equal `blockHeight` in `paintEvent`. The 16 pixels added below leave 8 above and 8
    // below the text.
    const qreal height = QFontMetricsF(titleFont()).height() + 4 + QFontMetricsF(subtitleFont()).height();
    return {320, qCeil(height) + 2 * verticalPadding + 4};
}

// An empty rectangle means that there is no mark, and `paintEvent` then gives its room to the
// texts.
QRect WorkspaceAdminNavigationRow::currentMarkRect() const
{
    if (!m_current)
        return {};
    const QFontMetricsF metrics(markFont());
    // The 16 pixels hold the 14-pixel checkmark and a gap of 2. In a row 320 wide with a label of
    // 40, the mark spans 244 to 300 and its text starts at 260.
    const int width = qCeil(metrics.horizontalAdvance(currentText())) + 16;
    const int right = this->width() - chevronWidth - 8;
    return QRect(right - width, 0, width, height());
}

void WorkspaceAdminNavigationRow::paintEvent(QPaintEvent *)
{
    auto &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A press takes precedence over focus and fills more strongly, 0.8 against 0.5.
    if (isDown() || FocusRing::showsOn(this)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(palette::selectedItemFillColor, isDown() ? 0.8 : 0.5));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QColor secondary = theme.color(palette::workspaceSecondaryTextColor);
    const QRect symbolRect(0, 0, symbolWidth, height());
    symbols::paint(painter, symbolRect, m_symbol, secondary, 16);

    const QRect chevron(width() - chevronWidth, 0, chevronWidth, height());
    symbols::paint(painter, chevron, QStringLiteral("chevron.right"), secondary, 11);

    const QRect mark = currentMarkRect();
    if (!mark.isEmpty()) {
        symbols::paint(painter, QRect(mark.left(), 0, 14, height()), QStringLiteral("checkmark.circle.fill"), secondary, 11);
        painter.setFont(markFont());
        painter.setPen(secondary);
        painter.drawText(mark.adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, currentText());
    }

    const int left = symbolWidth + spacing;
    // Keeps 8 pixels free before the mark, or before the chevron without one: at a width of 320
    // the texts run from 36 to 300.
    const int right = (mark.isEmpty() ? chevron.left() : mark.left()) - 8;
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const qreal blockHeight = titleMetrics.height() + 4 + subtitleMetrics.height();
    const qreal top = (height() - blockHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(theme.color(palette::workspacePrimaryTextColor));
    // Draws `m_title` and not `text()`, whose doubled "&" would show, and shortens it at the end
    // when it is too wide.
    painter.drawText(QRectF(left, top, right - left, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, right - left));
    painter.setFont(subtitleFont());
    painter.setPen(secondary);
    painter.drawText(QRectF(left, top + titleMetrics.height() + 4, right - left, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, right - left));
}

} // namespace quendel
