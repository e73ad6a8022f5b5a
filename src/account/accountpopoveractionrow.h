#pragma once

#include <QAbstractButton>
#include <QString>

namespace quendel {

/// One clickable row of the account popover: a symbol and a title, red when it is destructive,
/// white on an accent fill while hovered, dimmed and inert when disabled.
class AccountPopoverActionRow : public QAbstractButton {
    Q_OBJECT
public:
    AccountPopoverActionRow(const QString &title, const QString &symbolName, bool destructive, QWidget *parent = nullptr);

    bool isDestructive() const { return m_destructive; }
    /// Whether the row shows the pointer's mark: the pointer is over it and the keyboard, whose
    /// ring marks the focused row, is not in use.
    bool isHovered() const;
    /// The label colour now (for the states the popover must show).
    QColor labelColor() const;

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);

    QString m_symbolName;
    bool m_destructive;
    bool m_hovered = false;
};

} // namespace quendel
