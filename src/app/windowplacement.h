#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class QSettings;
class QWidget;

namespace quendel {

/// Fits a top-level window to the available area of its screen and brings back the size and place
/// it had when it last closed, as long as that place is on a screen that is still there. Its frame,
/// once the window manager gives it one, is kept on the screen too.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    /// Places `window` at once; its geometry is saved under `key` whenever it closes or hides.
    WindowPlacement(QWidget &window, QSettings &settings, QString key, QSize defaultSize, QSize minimumSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();
    void save();

    QWidget &m_window;
    QSettings &m_settings;
    QString m_key;
    QSize m_defaultSize;
    QSize m_minimumSize;
};

} // namespace quendel
