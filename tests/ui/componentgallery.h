#pragma once

#include "core/clock.h"

#include <QWidget>
#include <memory>

namespace quendel {

class ImageCache;

namespace test {

/// A window showing every design component in every state, for screenshots and review. Built only
/// for tests; its profile picture comes from a cache folder of its own, prepared on disk.
class ComponentGallery : public QWidget {
    Q_OBJECT
public:
    explicit ComponentGallery(const QString &cacheFolder, QWidget *parent = nullptr);
    ~ComponentGallery() override;

    /// True once every picture it shows has loaded.
    bool isReady() const;

private:
    QWidget *makeSurfaces();
    QWidget *makeButtons();
    QWidget *makeSidebar();
    QWidget *makeRail();
    QWidget *makeAccount();
    QWidget *makeSymbols();

    std::unique_ptr<ImageCache> m_cache;
    ManualClock m_clock;
    QList<QWidget *> m_pictures;
};

} // namespace test
} // namespace quendel
