/*
 * Slides and fades a notice card over the top of a host widget, with position and opacity both
 * derived from one progress number between 0 and 1. A change signalled by the source reaches
 * follow(), which refreshes the texts and, if visibility flipped, runs the animation; its steps go
 * through setRevealProgress(), which also calls place(). Host resizes arrive through the event
 * filter and reuse the same progress. m_shown holds the wanted end state, and the animation's
 * finished handler reads it to decide whether to hide the widget.
 */
#include "window/updatenoticeoverlay.h"

#include "core/localizedtext.h"
#include "ui/design/theme.h"
#include "ui/navigation/updatenoticesource.h"
#include "ui/navigation/workspaceupdatenoticecard.h"
#include "ui/design/plaintext.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace quendel {

UpdateNoticeOverlay::UpdateNoticeOverlay(UpdateNoticeSource &source, QWidget *host)
    : QWidget(host)
    , m_source(source)
    , m_card(new WorkspaceUpdateNoticeCard(source, this))
    , m_opacity(new QGraphicsOpacityEffect(this))
    , m_animation(new QPropertyAnimation(this, "revealProgress", this))
{
    setObjectName(QStringLiteral("updateNoticeOverlay"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    setGraphicsEffect(m_opacity);
    // Needs the layout, card and effect set up above, since it touches the effect's opacity and
    // the card's shadow and measures the card.
    setRevealProgress(0);
    m_animation->setDuration(int(transitionDuration.count()));
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        if (!m_shown)
            hide();
    });
    // Connected after the card's own handler, so the card already shows the new texts.
    connect(&m_source, &UpdateNoticeSource::updateNotificationChanged, this, &UpdateNoticeOverlay::follow);
    host->installEventFilter(this);
    hide();
    // Picks up a notice that is already visible in the source, for which no change signal would
    // come.
    follow();
}

void UpdateNoticeOverlay::follow()
{
    const QString title = m_source.updateNotificationTitle();
    const QString message = m_source.updateNotificationMessage();
    m_card->setAccessibleName(
        localizedText(QStringLiteral("updater.notification.accessibility"), QStringLiteral("%1 %2."), {title, message}));
    m_card->setToolTip(plainRichText(message));

    const bool visible = m_source.isUpdateNotificationVisible();
    // The texts above are refreshed first, so a new message reaches a notice already on screen
    // without restarting its animation.
    if (visible == m_shown)
        return;
    m_shown = visible;
    // The card follows the updater at once; while the notice leaves it stays on screen.
    m_card->setVisible(true);
    m_animation->stop();
    // Starting from the current progress avoids a jump on reversal: a notice dismissed at 0.4 runs
    // from 0.4 to 0.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(visible ? 1.0 : 0.0);
    if (visible) {
        place();
        show();
        // Siblings added while the overlay was hidden were ignored by eventFilter(), so it has to
        // come to the front here.
        raise();
    }
    m_animation->start();
}

void UpdateNoticeOverlay::setRevealProgress(qreal progress)
{
    m_progress = progress;
    m_opacity->setOpacity(progress);
    // Nested graphics effects do not paint; the card's shadow waits until the fade is over.
    const bool resting = progress >= 1.0;
    m_opacity->setEnabled(!resting);
    if (QGraphicsEffect *shadow = m_card->graphicsEffect())
        shadow->setEnabled(resting);
    place();
}

QRect UpdateNoticeOverlay::restingGeometry() const
{
    const QWidget *host = parentWidget();
    const int available = qMax(0, host->width() - 2 * sidePadding);
    // The side padding wins over the card's minimum: in a host 300 wide, 252 is available, so a
    // card wanting 400 gets 252 at x = 24.
    const int width = qMin(available, qMax(m_card->sizeHint().width(), WorkspaceUpdateNoticeCard::minimumWidth));
    const int height = m_card->hasHeightForWidth() ? qMax(m_card->heightForWidth(width), WorkspaceUpdateNoticeCard::minimumHeight)
                                                   : m_card->sizeHint().height();
    return {(host->width() - width) / 2, topPadding, width, height};
}

void UpdateNoticeOverlay::place()
{
    // QRect::bottom() is top + height - 1, hence the + 1 below. With top 10 and height 60 the
    // shift is -70 at progress 0, just above the host's edge, and -35 at 0.5.
    QRect rect = restingGeometry();
    // Reduced motion keeps the notice in place; otherwise it comes down from above the top edge.
    if (!Theme::shared().reduceMotion())
        rect.translate(0, -qRound((rect.bottom() + 1) * (1.0 - m_progress)));
    setGeometry(rect);
}

bool UpdateNoticeOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    else if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible())
        raise();
    return QWidget::eventFilter(watched, event);
}

} // namespace quendel
