#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QWindow>
#include <optional>

namespace quendel {

/// The frame the window manager has announced around the top-level `window` on the X server
/// (_NET_FRAME_EXTENTS), in Qt's coordinates: nothing off X, before the window exists or before a
/// window manager framed it. Qt reads the frame once and can keep margins it saw before the window
/// manager was done, or none at all. Asks the X server (one round trip). Main thread.
std::optional<QMargins> announcedFrame(const QWindow &window);

/// Tells when the window manager announces a frame (anew) for one of the application's top-level
/// windows: a window manager may frame a window long after it was shown (a busy machine, a window
/// manager started late), with no event of Qt's to say so. Silent off X. Main thread; one per
/// application, made on first use.
class WindowFrameNotices : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static WindowFrameNotices &shared();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    /// The frame of the window whose `winId()` is `window` was announced; read it with `announcedFrame`.
    void frameAnnounced(WId window);

private:
    WindowFrameNotices();

    quint32 m_frameAtom = 0;
};

} // namespace quendel
