#pragma once

#include "session/quendelworkspace.h"

#include <QAbstractButton>

namespace quendel {

/// One workspace in the switcher's popover: a kind tile, the name (semibold when selected) and a
/// tick for the selected one. Checked = selected.
class WorkspaceSwitcherRow : public QAbstractButton {
    Q_OBJECT
public:
    WorkspaceSwitcherRow(const QuendelWorkspace &workspace, bool isSelected, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    /// The workspace's name as the row shows it.
    QString name() const { return m_name; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_organization;
    QString m_name;
};

} // namespace quendel
