#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace quendel {

/// The shared look of the reader's popover rows: a rounded row (radius 7) that turns to the accent
/// fill at 0.9 with white text while the pointer is over it, a one-line title elided at the end,
/// 8 px of padding at the sides and 6 at top and bottom. Subclasses add what differs.
class MenuRowButton : public QAbstractButton {
    Q_OBJECT
public:
    MenuRowButton(const QString &title, QFont font, QWidget *parent = nullptr);

    /// Whether the row shows the pointer's mark: the pointer is over it and the keyboard, whose
    /// ring marks the focused row, is not in use (two marked rows would leave Return's row unclear).
    bool isHovered() const;
    /// White while hovered, else the primary text colour.
    QColor labelColor() const;
    /// The fill behind the row now; transparent when none.
    virtual QColor backgroundColor() const;

    QSize sizeHint() const override;

    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 6;
    static constexpr qreal cornerRadius = 7;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    /// Width kept after the title (a trailing symbol).
    virtual int trailingWidth() const { return 0; }
    /// Draws what follows the title inside `area`.
    virtual void paintTrailing(QPainter &, const QRectF &) {}

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);

    QFont m_font;
    bool m_hovered = false;
};

} // namespace quendel
