#include "ui/design/workspacecomposersurface.h"

namespace quendel {

WorkspaceComposerSurface::WorkspaceComposerSurface(QWidget *parent)
    : WorkspaceSurface(cornerRadiusValue, parent)
{
}

} // namespace quendel
