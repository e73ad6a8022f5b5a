#include "window/transcripttoastoverlay.h"

#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "transcripts/readerpane/transcripttoastview.h"
#include "window/transcriptdetailbanner.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>

namespace quendel {

namespace {

void castShadow(QWidget *widget, qreal radius, qreal offset)
{
    auto *shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.12f));
    shadow->setBlurRadius(2 * radius);
    shadow->setOffset(0, offset);
    widget->setGraphicsEffect(shadow);
}

} // namespace

TranscriptToastOverlay::TranscriptToastOverlay(TranscriptToastPresenter &toasts, TranscriptListViewModel &list,
                                               QWidget *parent)
    : QWidget(parent)
    , m_toast(new TranscriptToastView(toasts, this))
    , m_banner(new TranscriptDetailBanner(list, this))
{
    setObjectName(QStringLiteral("TranscriptToastOverlay"));
    auto *layout = new QVBoxLayout(this);
    // Room for the shadows around the toast and the banner.
    layout->setContentsMargins(sidePadding, topPadding, sidePadding, 12);
    layout->setSpacing(10);
    layout->addWidget(m_toast, 0, Qt::AlignHCenter);
    layout->addWidget(m_banner, 0, Qt::AlignHCenter);
    castShadow(m_toast, 8, 5);
    castShadow(m_banner, 6, 4);
    connect(&toasts, &TranscriptToastPresenter::toastChanged, this, &TranscriptToastOverlay::place);
    connect(&list, &TranscriptListViewModel::detailBannerMessageChanged, this, &TranscriptToastOverlay::place);
}

void TranscriptToastOverlay::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    const bool showing = !m_toast->isHidden() || !m_banner->isHidden();
    setVisible(showing);
    if (!showing)
        return;
    layout()->activate();
    const QSize size = sizeHint().boundedTo(QSize(host->width(), host->height()));
    setGeometry((host->width() - size.width()) / 2, 0, size.width(), size.height());
    raise();
}

bool TranscriptToastOverlay::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

} // namespace quendel
