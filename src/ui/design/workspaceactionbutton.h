#pragma once

#include <QAbstractButton>

namespace quendel {

/// The action button of feature screens: its text in the UI font at 13 medium, padded 16 on each
/// side, at least 80 × 34, on a rounded rectangle (radius 10). Primary: the accent behind a white
/// (light) or near-black (dark) label. Secondary: the surface fill behind primary text. The whole
/// button is drawn at opacity 0.4 while disabled, 0.75 while pressed and 1 otherwise; it has no
/// hover effect. A ring marks keyboard focus.
class WorkspaceActionButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool primary READ isPrimary WRITE setPrimary)
public:
    explicit WorkspaceActionButton(const QString &text, bool primary = false, QWidget *parent = nullptr);

    bool isPrimary() const { return m_primary; }
    void setPrimary(bool primary);

    /// The opacity the button is drawn at in its current state.
    qreal drawOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_primary;
};

} // namespace quendel
