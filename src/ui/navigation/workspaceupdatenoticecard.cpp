/*
 * Fills the update card from an `UpdateNoticeSource` and sends a click back to it. The constructor
 * builds the icon, labels and shadow, connects the signals and ends with `showNotice`, which
 * copies the texts, colours and visibility into the widgets. The same method runs again when the
 * source reports a change or the theme changes, so the card keeps no notice state beyond what its
 * labels hold. Painting and hit testing share one rounded outline.
 */
#include "ui/navigation/workspaceupdatenoticecard.h"

#include "ui/design/iconfont.h"
#include "ui/design/theme.h"
#include "ui/navigation/updatenoticesource.h"
#include "ui/design/plaintext.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quendel {
namespace {

constexpr qreal cornerRadius = 14;

QPainterPath cardShape(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

} // namespace

WorkspaceUpdateNoticeCard::WorkspaceUpdateNoticeCard(UpdateNoticeSource &source, QWidget *parent)
    : QAbstractButton(parent)
    , m_source(source)
{
    // The source is held by reference and read again on every theme change, so it must outlive the
    // card.
    setObjectName(QStringLiteral("updateNoticeCard"));
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(minimumWidth, minimumHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    registerIconFont();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    m_icon = new FAIcon(FontAwesomeIcon::partyHorn, 23);
    m_icon->setFixedSize(30, 38);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = plainLabel();
    m_title->setFont(Theme::uiFont(14, QFont::DemiBold));
    m_message = plainLabel();
    m_message->setFont(Theme::uiFont(12, QFont::Medium));
    // The ignored width hint lets a long message wrap instead of widening the card, and mouse
    // transparency lets a click on the text reach the button beneath.
    for (QLabel *label : {m_title, m_message}) {
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 8);
    // The effect must be installed before the first `showNotice`, which fetches it back through
    // `graphicsEffect()` and casts it without a check.
    setGraphicsEffect(shadow);

    connect(this, &QAbstractButton::clicked, &m_source, &UpdateNoticeSource::installUpdate);
    connect(&m_source, &UpdateNoticeSource::updateNotificationChanged, this, &WorkspaceUpdateNoticeCard::showNotice);
    connect(&Theme::shared(), &Theme::changed, this, &WorkspaceUpdateNoticeCard::showNotice);
    showNotice();
}

QString WorkspaceUpdateNoticeCard::titleText() const
{
    return m_title->text();
}

QString WorkspaceUpdateNoticeCard::messageText() const
{
    return m_message->text();
}

void WorkspaceUpdateNoticeCard::showNotice()
{
    const Theme &theme = Theme::shared();
    m_title->setText(m_source.updateNotificationTitle());
    m_message->setText(m_source.updateNotificationMessage());
    // Only the message gets the secondary colour; the title keeps its inherited palette.
    QPalette secondary = m_message->palette();
    secondary.setColor(QPalette::WindowText, theme.color(palette::workspaceSecondaryTextColor));
    m_message->setPalette(secondary);
    // White reads on the dark card only; the light card takes the primary text colour.
    m_icon->setColor(theme.isDark() ? QColor(Qt::white) : theme.color(palette::workspacePrimaryTextColor));
    setAccessibleName(m_title->text() + QStringLiteral(". ") + m_message->text());
    static_cast<QGraphicsDropShadowEffect *>(graphicsEffect())->setColor(QColor(0, 0, 0, theme.isDark() ? 82 : 36));
    setVisible(m_source.isUpdateNotificationVisible());
    // New text may wrap to a different number of lines, so the parent layout has to ask for the
    // height again.
    updateGeometry();
    update();
}

void WorkspaceUpdateNoticeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = Theme::shared();
    // A pen of width 1 straddles its path, so the half-pixel inset keeps the whole border inside
    // the widget: at a width of 268 the path runs from 0.5 to 267.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(cardShape(box), theme.color(palette::surfaceFillColor));
    QPen border(theme.isDark() ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 26), 1);
    border.setCapStyle(Qt::FlatCap);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.drawPath(cardShape(box));
}

// Clicks in the cut-off corners miss: (0, 0) lies about 19.8 from the corner's centre at (14, 14),
// beyond the radius of 14.
bool WorkspaceUpdateNoticeCard::hitButton(const QPoint &pos) const
{
    return cardShape(QRectF(rect())).contains(pos);
}

} // namespace quendel
