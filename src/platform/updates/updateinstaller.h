#pragma once

#include <QString>

namespace quendel {

/// Whether the program at `targetPath` can be replaced by this user: the file and its folder are
/// writable. Where they are not (a system-wide installation), updates are announced only.
bool isInstallLocationWritable(const QString &targetPath);

/// Replaces the file at `targetPath` by a copy of `packagePath` in one step: the copy is written
/// next to the target, made executable, synced and renamed over it, so the target is at every
/// moment either the old program or the whole new one. Throws `UpdateError` (InstallFailed); the
/// target is untouched then.
void replaceAtomically(const QString &packagePath, const QString &targetPath);

} // namespace quendel
