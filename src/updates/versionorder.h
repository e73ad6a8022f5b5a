#pragma once

#include <QString>

namespace quendel {

/// True when the first version is older than the second: the display versions decide when they
/// differ, else the build versions; equal versions are not older. Each pair is compared with the
/// standard version order (`compareVersions`).
bool isOlderVersion(const QString &firstDisplay, const QString &firstBuild, const QString &secondDisplay,
                    const QString &secondBuild);

} // namespace quendel
