#pragma once

#include <QWidget>

namespace quendel {

/// The line around the settings window's rounded panel, drawn above everything the panel holds, so
/// that no pane's background covers it: without a compositor it is the only thing that sets the
/// window apart from a window of the same darkness behind it. Follows the panel's size; takes no
/// clicks and no focus.
class SettingsWindowEdge : public QWidget {
    Q_OBJECT
public:
    /// Drawn `cornerRadius` round on `panel`, which owns it.
    SettingsWindowEdge(QWidget &panel, qreal cornerRadius);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget &m_panel;
    qreal m_cornerRadius;
};

} // namespace quendel
