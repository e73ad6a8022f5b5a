#pragma once

#include <QAbstractButton>

namespace quendel {

/// The square icon button of the icon rail: a symbol at 18 (medium) centred in 44 × 44, on a
/// rounded background (radius 10) that shows selection (a fixed selection fill, kept while hovered)
/// or hover (primary text at 6 %). The symbol takes the assistant colour when `isAI`, else the
/// primary text colour. The title is its tooltip and accessible name, and assistive technology hears the selected state;
/// the whole square takes clicks.
class WorkspaceRailButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(bool hovered READ isHovered)
public:
    static constexpr int side = 44;

    WorkspaceRailButton(const QString &title, const QString &symbol, bool selected, bool isAI,
                        QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString symbol() const { return m_symbol; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isAI() const { return m_isAI; }
    bool isHovered() const { return m_hovered; }

    /// The background fill of the current state (transparent when there is none).
    QColor backgroundColor() const;

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_title;
    QString m_symbol;
    bool m_selected;
    bool m_isAI;
    bool m_hovered = false;
};

} // namespace quendel
