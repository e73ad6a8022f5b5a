#pragma once

#include <QObject>
#include <QRect>

class QWidget;

namespace quendel {

/// Keeps a top-level window's frame, title bar included, on its screen's available area. The
/// window manager's frame is known only once it has framed the shown window, which on a busy
/// machine can be seconds later, so each time the window shows it is fitted again when the window
/// manager announces its frame, read from the X server (Qt's own idea of the frame can stay stale):
/// a place and size given to the client area alone let the title bar land above the screen's top
/// edge. Where the user moves it later is left alone.
class FrameOnScreen : public QObject {
    Q_OBJECT
public:
    /// Watches `window` for as long as it lives.
    static void keep(QWidget &window);

    /// `wanted`, never larger than `available`, moved the least that puts it inside `available`.
    static QRect fitted(QRect wanted, const QRect &available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FrameOnScreen(QWidget &window);

    /// Fits the window once its frame is known, if it has not been fitted since it showed.
    void fitOnceFramed();

    QWidget &m_window;
    bool m_fitPending = false;
};

} // namespace quendel
