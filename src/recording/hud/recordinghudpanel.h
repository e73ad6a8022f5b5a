#pragma once

#include <QPointer>
#include <QWidget>

namespace quendel {

/// The HUD's floating window: frameless, a tool window that stays out of the task switcher,
/// shown without taking focus from the main window, transparent around the shape its content
/// draws, and above other windows while always-on-top is on.
class RecordingHUDPanel : public QWidget {
    Q_OBJECT
public:
    explicit RecordingHUDPanel(bool alwaysOnTop);

    /// Replaces the hosted content; the panel owns it and deletes the old one once control returns
    /// to the event loop. The content never resizes the panel.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    bool isAlwaysOnTop() const;
    void setAlwaysOnTop(bool alwaysOnTop);
    /// Shows the panel above its level's other windows without activating it.
    void orderFront();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateShape();

    QPointer<QWidget> m_content;
};

} // namespace quendel
