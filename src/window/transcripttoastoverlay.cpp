/*
 * Keeps the toast and the banner floating at the top of the parent and animates what newly
 * appears. Toast changes, banner messages, layout requests and parent resizes all lead to place(),
 * which derives visibility and geometry from which children are hidden. Two animations can run
 * side by side: one moves the widget, the other drives setEntrance(), which trades the children's
 * shadows for the fade effect. The remembered toast id and banner flag tell a new arrival from a
 * mere update.
 */
#include "window/transcripttoastoverlay.h"

#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "transcripts/readerpane/transcripttoastview.h"
#include "ui/design/theme.h"
#include "window/transcriptdetailbanner.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace quendel {

namespace {

// The blur is twice the given radius: 8 for the toast gives 16, and 6 for the banner gives 12. The
// widget owns the effect, and setEntrance() finds it again through graphicsEffect().
void castShadow(QWidget *widget, qreal radius, qreal offset)
{
    auto *shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.12f));
    shadow->setBlurRadius(2 * radius);
    shadow->setOffset(0, offset);
    widget->setGraphicsEffect(shadow);
}

} // namespace

TranscriptToastOverlay::TranscriptToastOverlay(TranscriptToastPresenter &toasts, TranscriptListViewModel *list,
                                               QWidget *parent)
    : QWidget(parent)
    , m_toasts(toasts)
    , m_slide(new QPropertyAnimation(this, "pos", this))
    , m_fade(new QGraphicsOpacityEffect(this))
    , m_fadeIn(new QPropertyAnimation(this, "entrance", this))
    , m_toast(new TranscriptToastView(toasts, this))
    , m_banner(list ? new TranscriptDetailBanner(*list, this) : nullptr)
{
    setObjectName(QStringLiteral("TranscriptToastOverlay"));
    auto *layout = new QVBoxLayout(this);
    // Room for the shadows around the toast and the banner.
    layout->setContentsMargins(sidePadding, topPadding, sidePadding, 12);
    layout->setSpacing(10);
    layout->addWidget(m_toast, 0, Qt::AlignHCenter);
    castShadow(m_toast, 8, 5);
    if (m_banner) {
        layout->addWidget(m_banner, 0, Qt::AlignHCenter);
        castShadow(m_banner, 6, 4);
    }
    m_slide->setDuration(slideMilliseconds);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    setGraphicsEffect(m_fade);
    m_fadeIn->setDuration(slideMilliseconds);
    m_fadeIn->setEasingCurve(QEasingCurve::InOutQuad);
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
    // Goes through the setter so that the fade effect, enabled by default, is switched off at
    // rest.
    setEntrance(1.0);
    connect(&toasts, &TranscriptToastPresenter::toastChanged, this, &TranscriptToastOverlay::followToast);
    if (list)
        connect(list, &TranscriptListViewModel::detailBannerMessageChanged, this, &TranscriptToastOverlay::place);
    // Placed again whenever the screen under it changes size.
    if (parent)
        parent->installEventFilter(this);
}

bool TranscriptToastOverlay::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

bool TranscriptToastOverlay::isFading() const
{
    return m_fadeIn->state() == QAbstractAnimation::Running;
}

void TranscriptToastOverlay::setEntrance(qreal entrance)
{
    m_entrance = entrance;
    m_fade->setOpacity(entrance);
    // Nested graphics effects do not paint: the shadows wait until the fade is over.
    const bool resting = entrance >= 1.0;
    m_fade->setEnabled(!resting);
    for (QWidget *widget : {static_cast<QWidget *>(m_toast), static_cast<QWidget *>(m_banner)})
        if (QGraphicsEffect *shadow = widget ? widget->graphicsEffect() : nullptr)
            shadow->setEnabled(resting);
}

void TranscriptToastOverlay::fadeIn()
{
    // start() does nothing on a running animation, so without the stop a second arrival during a
    // fade would not begin again from 0.
    m_fadeIn->stop();
    m_fadeIn->start();
}

void TranscriptToastOverlay::followToast()
{
    const std::optional<TranscriptToast> &toast = m_toasts.toast();
    // Compared before the stored id is overwritten. A change that keeps the id updates in place
    // without animation; a cleared toast stores a null id, so the same toast shown again counts as
    // new.
    const bool fresh = toast && toast->id != m_shownToast;
    m_shownToast = toast ? toast->id : QUuid();
    // Has to come before the visibility check and the slide: it shows the overlay and sets the x
    // and height the slide starts from.
    place();
    if (!fresh || !isVisible())
        return;
    fadeIn();
    if (Theme::shared().reduceMotion())
        return;
    m_slide->stop();
    // An overlay 60 high travels from y = -60, just out of sight, to y = 0.
    m_slide->setStartValue(QPoint(x(), -height()));
    m_slide->setEndValue(QPoint(x(), 0));
    m_slide->start();
}

void TranscriptToastOverlay::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    // Asks isHidden() and not isVisible(), because a child of a hidden overlay is never visible
    // and the overlay could then not come back.
    const bool bannerShowing = m_banner && !m_banner->isHidden();
    const bool showing = !m_toast->isHidden() || bannerShowing;
    setVisible(showing);
    const bool bannerAppeared = bannerShowing && !m_bannerShown;
    // Recorded before the early return, so a banner that goes away clears the flag and fades in at
    // its next appearance.
    m_bannerShown = bannerShowing;
    if (!showing)
        return;
    if (bannerAppeared && isVisible())
        fadeIn();
    layout()->activate();
    // In a parent 800 wide, a hint of 300 gives left = 250; in one 280 wide, the width is cut to
    // 280 and left is 0.
    const QSize size = sizeHint().boundedTo(QSize(host->width(), host->height()));
    const int left = (host->width() - size.width()) / 2;
    // A slide under way keeps its height; it only learns the new place it ends at.
    if (isSliding())
        m_slide->setEndValue(QPoint(left, 0));
    setGeometry(left, isSliding() ? y() : 0, size.width(), size.height());
    raise();
}

bool TranscriptToastOverlay::event(QEvent *event)
{
    // The overlay sets its own geometry, so it must react itself when a child is shown, hidden or
    // wants another size.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

bool TranscriptToastOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed only on the parent given at construction. The event arrives after
    // the parent has its new size, and it is passed on, not consumed.
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

} // namespace quendel
