#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>
#include <chrono>

class QWidget;

namespace quendel {

/// Keeps a top-level window's frame, title bar included, on its screen's available area. The
/// window manager's frame is known only once the window shows, so each time it shows the window is
/// fitted again as soon as its frame is known: a place and size given to the client area alone let
/// the title bar land above the screen's top edge. Where the user moves it later is left alone.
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

    void fitOnceFramed();

    static constexpr std::chrono::milliseconds framePollInterval{25};
    // Two seconds: a window manager frames a window within a few turns of the event loop.
    static constexpr int maximumFramePolls = 80;

    QWidget &m_window;
    QTimer m_frameWait;
    int m_framePolls = 0;
};

} // namespace quendel
