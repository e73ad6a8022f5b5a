#pragma once

#include "ui/design/workspacesurface.h"

namespace quendel {

/// The background of the chat composer: a `WorkspaceSurface` with corner radius 16 that takes no clicks.
class WorkspaceComposerSurface : public WorkspaceSurface {
    Q_OBJECT
public:
    static constexpr qreal cornerRadiusValue = 16.0;
    explicit WorkspaceComposerSurface(QWidget *parent = nullptr);
};

} // namespace quendel
