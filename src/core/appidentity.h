#pragma once

namespace quendel {

/// Sets the organisation, application name and desktop file name that settings, data folders and
/// D-Bus names derive from. Called once, right after the application object is made.
void applyApplicationIdentity();

} // namespace quendel
