#pragma once

namespace quendel {

/// Keeps what the application writes (recordings, transcripts in caches and logs, settings) to its
/// user: every file and folder the process creates from now on is owner-only (0600 and 0700) under
/// any umask, and the application's own folders and settings file, which an earlier version may
/// have left open to others, are closed. Called once at start, after the application's identity is set.
void keepApplicationFilesPrivate();

} // namespace quendel
