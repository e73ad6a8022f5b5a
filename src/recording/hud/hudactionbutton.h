#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>

namespace quendel {

/// A HUD capsule button with a symbol and an optional title: primary (red) or secondary
/// (translucent white), regular or compact, hover and press feedback, dimmed while disabled.
class HUDActionButton : public QAbstractButton {
    Q_OBJECT
public:
    HUDActionButton(const QString &title, const QString &symbol, bool isPrimary, bool compact = false,
                    QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool isPrimary() const { return m_isPrimary; }
    bool isCompact() const { return m_compact; }
    /// Point sizes of the symbol and the title, and the horizontal padding.
    qreal symbolSize() const { return m_compact ? 10 : 11; }
    qreal titleSize() const { return m_compact ? 11 : 12; }
    int horizontalPadding() const { return m_compact ? 8 : 10; }

    /// From now on the button ignores presses until none came for `quiet`: one that has just taken
    /// the place of another (Send where Stop was) is not pressed by a user who goes on pressing
    /// the other. Each ignored press starts the wait again.
    void ignorePressesUntilQuiet(int quietMilliseconds = 700);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QString m_symbol;
    bool m_isPrimary;
    bool m_compact;
    bool m_hovered = false;
    QElapsedTimer m_sinceIgnored;
    int m_quiet = 0;
};

} // namespace quendel
