#pragma once

#include <QAbstractButton>

namespace quendel {

/// One row of the command palette: a symbol, a one-line title and an optional detail on the
/// right, on a rounded highlight (radius 8) while selected. Hovering it asks to be selected.
class PaletteRow : public QAbstractButton {
    Q_OBJECT
public:
    PaletteRow(int index, const QString &symbol, const QString &title, const QString &detail, QWidget *parent = nullptr);

    int index() const { return m_index; }
    QString title() const { return m_title; }
    QString detail() const { return m_detail; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    QSize sizeHint() const override;

Q_SIGNALS:
    void hovered(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    int m_index;
    QString m_symbol;
    QString m_title;
    QString m_detail;
    bool m_highlighted = false;
};

} // namespace quendel
