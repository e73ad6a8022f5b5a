#pragma once

#include <QString>
#include <QStringList>

namespace quendel {

/// Where an `ffmpeg` executable is looked for. Both the application and the helper service list
/// their own candidate files and take the first that is an executable regular file.
namespace FfmpegLocator {

/// The first candidate that is an executable regular file, or "" when none is.
QString firstExecutable(const QStringList &candidates);

/// "ffmpeg" in each folder of `pathVariable` (split at ":", empty pieces dropped) and then in each of
/// `extraFolders`; a folder text that already came up is skipped.
QStringList searchPathCandidates(const QString &pathVariable, const QStringList &extraFolders = {});

/// The folders the helper service searches after the process's own PATH.
QStringList wellKnownFolders();

} // namespace FfmpegLocator

} // namespace quendel
