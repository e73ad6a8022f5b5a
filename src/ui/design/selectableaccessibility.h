#pragma once

namespace quendel {

/// Lets assistive technology hear which rail button is the current one: those
/// widgets report the "selected" state from their `selected` property. Installed once; the
/// components call it themselves.
void installSelectableAccessibility();

} // namespace quendel
