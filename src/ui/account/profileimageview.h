#pragma once

#include "core/cancellationtoken.h"

#include <QImage>
#include <QUrl>
#include <QWidget>
#include <QCoro/QCoroTask>

namespace quendel {

class ImageCache;

/// A person's picture in a circle of a given diameter. Until a picture is loaded it shows the
/// initials (drawn as given, when they hold more than white space) or the person symbol, white at
/// 0.4 × the diameter on the accent colour. A new address clears the picture at once (a picture
/// already in memory replaces it with no placeholder in between) and loads through the image
/// cache; failures leave the placeholder and are not reported. A result for an address that was
/// replaced meanwhile is dropped.
class ProfileImageView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
public:
    /// `cache` defaults to the process-wide `ImageCache::shared()`.
    ProfileImageView(qreal size, QWidget *parent = nullptr, ImageCache *cache = nullptr);

    void setUrl(const QUrl &url);
    QUrl url() const { return m_url; }
    void setInitials(const QString &initials);
    QString initials() const { return m_initials; }
    qreal diameter() const { return m_size; }

    bool hasImage() const { return !m_image.isNull(); }
    QImage image() const { return m_image; }

    QSize sizeHint() const override;

Q_SIGNALS:
    /// The picture shown changed (set, replaced or cleared).
    void imageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> load(QUrl url, CancellationToken token);
    void setImage(const QImage &image);

    ImageCache &m_cache;
    qreal m_size;
    QUrl m_url;
    QString m_initials;
    QImage m_image;
    ScopedCancellation m_loading;
};

} // namespace quendel
