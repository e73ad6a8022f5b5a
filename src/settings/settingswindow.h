#pragma once

#include <QWidget>

namespace quendel {

class SettingsWindowFrame;

/// The borderless, see-through top-level window of the settings: only the rounded panel of its
/// frame is drawn. Closing hides it; the window object is kept and shown again. Its geometry is
/// remembered in the settings under "QuendelSettings". Escape closes it.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString geometryKey = QStringLiteral("QuendelSettings");

    explicit SettingsWindow(QWidget *parent = nullptr);

    /// Replaces the content (the earlier one is deleted) and sizes the window to fit it.
    void setContent(QWidget *content);
    QWidget *content() const;
    SettingsWindowFrame *frame() const { return m_frame; }

    /// Puts the window where it was last left, or centres it on its screen when nothing was saved.
    void restoreOrCenter();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void saveGeometryToSettings();

    SettingsWindowFrame *m_frame = nullptr;
    bool m_restoring = false;
};

} // namespace quendel
