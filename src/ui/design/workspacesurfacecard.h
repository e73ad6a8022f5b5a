#pragma once

#include <QWidget>

namespace quendel {

/// A container whose children lie on the workspace surface (see `WorkspaceSurface`), drawn at its
/// whole size; unlike `WorkspaceSurface` it is the parent of what it holds and passes clicks on.
class WorkspaceSurfaceCard : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceSurfaceCard(QWidget *parent = nullptr, qreal cornerRadius = 12);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_cornerRadius;
};

} // namespace quendel
