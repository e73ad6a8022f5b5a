#pragma once

#include "ui/design/statetransition.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace quendel {

/// A row of the sidebar's lists: a leading icon (a symbol, or any widget), a one-line title and an
/// optional trailing accessory, on a rounded background (radius 8) that shows, by the first rule
/// that holds: the assistant tint when `isAI` (18 % selected or hovered, else 12 %), the selection
/// fill when selected, primary text at 4.5 % when hovered, else nothing. Changes of hover and
/// selection fade over 0.15 s (at once under reduce motion). Clicking anywhere but the trailing
/// accessory emits `activated`.
class WorkspaceSidebarItem : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(bool hovered READ isHovered NOTIFY hoveredChanged)
public:
    WorkspaceSidebarItem(const QString &title, bool selected, bool isAI, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isAI() const { return m_isAI; }
    bool isHovered() const { return m_hovered; }

    /// The leading icon: a symbol at 15 in the secondary (assistant when `isAI`) colour …
    void setSymbol(const QString &symbol);
    /// … or a widget of the caller's own, placed in the 20-point icon column.
    void setIconWidget(QWidget *icon);
    /// The accessory after the clickable area; it gets the trailing font (12) and colour.
    void setTrailingWidget(QWidget *trailing);
    QWidget *trailingWidget() const { return m_trailing; }

    /// The clickable area (icon and title).
    QAbstractButton *button() const { return m_button; }

    /// The background fill of the current state, once any fade has ended.
    QColor backgroundColor() const;

Q_SIGNALS:
    void activated();
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Look {
        bool selected;
        bool hovered;
    };
    QColor fillFor(Look look) const;
    void changeLook(const std::function<void()> &change);
    void applyTrailingColour();

    QString m_title;
    bool m_selected;
    bool m_isAI;
    bool m_hovered = false;
    Look m_previousLook{false, false};
    StateTransition m_transition;
    QAbstractButton *m_button = nullptr;
    QPointer<QWidget> m_trailing;
};

} // namespace quendel
