/*
 * Paints a remote picture clipped to a circle, or initials or a symbol while there is none, and
 * runs the loads that fetch it. Both setUrl and showEvent start load with a fresh token from
 * m_loading, and load passes its result on only while that token is uncancelled. Pictures reach
 * m_image through setImage alone, which ties the repaint and the signal to the change.
 */
#include "ui/account/profileimageview.h"

#include "ui/account/imagecache.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace quendel {

ProfileImageView::ProfileImageView(qreal size, QWidget *parent, ImageCache *cache)
    : QWidget(parent)
    , m_cache(cache ? *cache : ImageCache::shared())
    , m_size(size)
{
    setFixedSize(sizeHint());
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize ProfileImageView::sizeHint() const
{
    // Rounded up so a fractional diameter still fits: 28.5 gives a side of 29, and paintEvent
    // centres the circle with 0.25 to spare on each side.
    const int side = qCeil(m_size);
    return {side, side};
}

void ProfileImageView::setInitials(const QString &initials)
{
    m_initials = initials;
    update();
}

void ProfileImageView::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    m_url = url;
    // Renewed before the branches below, so a load still running for the previous address is
    // dropped even when the new one is empty or found in memory.
    const CancellationToken token = m_loading.renew();
    // Clearing and a memory hit happen in one turn: on a hit the new picture replaces the old
    // one directly.
    if (url.isEmpty()) {
        setImage({});
        return;
    }
    if (const auto hit = m_cache.cachedImage(url)) {
        setImage(*hit);
        return;
    }
    setImage({});
    load(url, token);
}

QCoro::Task<void> ProfileImageView::load(QUrl url, CancellationToken token)
{
    // The view may be destroyed while the coroutine is suspended, so this guard is tested before
    // any member is touched again. The address and token are held by value and outlast the
    // caller's.
    QPointer<ProfileImageView> self(this);
    try {
        auto loading = m_cache.loadImage(url);
        const QImage image = co_await loading;
        if (self && !token.isCancelled())
            setImage(image);
    } catch (...) {
        // The placeholder stays; a later address or showing the view again tries anew.
    }
}

// This may run while a load is still under way: the renewed token drops the earlier call's result,
// and the new call shares the download already running.
void ProfileImageView::showEvent(QShowEvent *event)
{
    // Showing the view again retries an address whose load failed.
    if (m_image.isNull() && !m_url.isEmpty())
        load(m_url, m_loading.renew());
    QWidget::showEvent(event);
}

void ProfileImageView::setImage(const QImage &image)
{
    // Null over null is no change, so clearing an empty view emits nothing.
    if (image.isNull() && m_image.isNull())
        return;
    m_image = image;
    update();
    Q_EMIT imageChanged();
}

void ProfileImageView::paintEvent(QPaintEvent *)
{
    auto &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);

    if (!m_image.isNull()) {
        // Fill the circle, keeping the aspect ratio: the overflow is cut by the circle.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 × 100 picture in a circle of 40 scales to 80 × 40 and starts at x = -20, losing 20
        // on either side.
        const QRectF target(circle.center().x() - scaled.width() / 2, circle.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        painter.drawImage(target, m_image);
        return;
    }
    painter.fillRect(circle, theme.color(palette::workspaceAccentColor));
    const qreal fontSize = 0.4 * m_size;
    if (!m_initials.trimmed().isEmpty()) {
        painter.setFont(Theme::uiFont(fontSize, QFont::Medium));
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, m_initials);
    } else {
        symbols::paint(painter, circle, QStringLiteral("person.fill"), Qt::white, fontSize);
    }
}

} // namespace quendel
