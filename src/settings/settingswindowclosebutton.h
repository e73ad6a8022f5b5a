#pragma once

#include <QAbstractButton>

namespace quendel {

/// The settings window's close control: an "xmark" on a rounded fill that is half strength at rest
/// and full under the pointer; the whole button dims while pressed.
class SettingsWindowCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsWindowCloseButton(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {30, 28}; }
    bool isHovered() const { return underMouse(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

} // namespace quendel
