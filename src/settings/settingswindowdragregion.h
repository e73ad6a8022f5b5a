#pragma once

#include <QWidget>

namespace quendel {

/// The part of the settings header that moves the window, with the title drawn at its leading
/// edge; a press on the title drags too.
class SettingsWindowDragRegion : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindowDragRegion(QString title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_title;
};

} // namespace quendel
