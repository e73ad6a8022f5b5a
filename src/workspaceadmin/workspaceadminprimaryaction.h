#pragma once

#include <QPushButton>

namespace quendel {

/// The primary button of the administration: a prominent rounded fill in the accent colour of the
/// current appearance, or red (0.75, 0.13, 0.12) when the action is destructive, with a white label.
class WorkspaceAdminPrimaryAction : public QPushButton {
    Q_OBJECT
public:
    static constexpr QRgb destructiveTint = qRgb(191, 33, 31);

    explicit WorkspaceAdminPrimaryAction(const QString &text, bool destructive = false, QWidget *parent = nullptr);

    bool isDestructive() const { return m_destructive; }
    void setDestructive(bool destructive);
    /// The fill for the current appearance.
    QColor tint() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_destructive;
};

} // namespace quendel
