#pragma once

#include <QWidget>

namespace quendel {

/// The plain sidebar fill of the main and settings windows. As a container it paints behind its
/// children, which take their clicks as usual. (The window manager owns the title bar, so there
/// is no area under it to extend into.)
class WorkspaceSidebarBackground : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceSidebarBackground(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quendel
