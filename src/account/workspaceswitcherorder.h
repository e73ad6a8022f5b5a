#pragma once

#include "session/quendelworkspace.h"

#include <QList>

namespace quendel {

/// Whether `a` is listed before `b` in the workspace switcher: personal workspaces first, then by
/// display name as a file browser orders names (case ignored, digit runs by value, the current
/// locale's rules), then by uuid in plain character order.
bool workspaceSwitcherOrder(const QuendelWorkspace &a, const QuendelWorkspace &b);

/// Sorts `workspaces` by `workspaceSwitcherOrder`, keeping the given order of equal entries.
void sortWorkspacesInPlace(QList<QuendelWorkspace> &workspaces);

/// The height of the switcher's popover for `count` workspaces: 38 per row plus 102, at least 104
/// and at most 360 (the list scrolls beyond seven).
int workspaceSwitcherPopoverHeight(qsizetype count);

} // namespace quendel
