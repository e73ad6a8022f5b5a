#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace quendel {

/// What the HUD's view and its window controller share: minimized or full, always on top or
/// not, the panel while it is shown, and the hook through which a change of form reaches the
/// controller. Neither flag is stored: always-on-top starts on at every launch.
class RecordingHUDPresentation : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isMinimized READ isMinimized WRITE setMinimized NOTIFY isMinimizedChanged)
    Q_PROPERTY(bool isAlwaysOnTop READ isAlwaysOnTop WRITE setAlwaysOnTop NOTIFY isAlwaysOnTopChanged)
public:
    using Applier = std::function<void(QWidget &window, bool alwaysOnTop)>;

    explicit RecordingHUDPresentation(QObject *parent = nullptr);

    bool isMinimized() const { return m_isMinimized; }
    /// Whoever changes it calls `resize()` afterwards.
    void setMinimized(bool minimized);
    bool isAlwaysOnTop() const { return m_isAlwaysOnTop; }
    /// Publishes the value and applies it to the panel at once when one is shown.
    void setAlwaysOnTop(bool alwaysOnTop);

    QWidget *window() const { return m_window; }
    void setWindow(QWidget *window) { m_window = window; }
    /// How the window takes the always-on-top value; set by the controller.
    void setAlwaysOnTopApplier(Applier applier) { m_applier = std::move(applier); }
    void setOnResize(std::function<void()> action) { m_onResize = std::move(action); }
    /// Calls the resize hook when one is set.
    void resize() const;

Q_SIGNALS:
    void isMinimizedChanged();
    void isAlwaysOnTopChanged();

private:
    bool m_isMinimized = false;
    bool m_isAlwaysOnTop = true;
    QPointer<QWidget> m_window;
    Applier m_applier;
    std::function<void()> m_onResize;
};

} // namespace quendel
