/*
 * Lets the display versions settle the order unless they compare as Same, so a newer display
 * version returns false even when its build is older.
 */
#include "updates/versionorder.h"

#include "platform/updates/versioncomparison.h"

namespace quendel {

bool isOlderVersion(const QString &firstDisplay, const QString &firstBuild, const QString &secondDisplay,
                    const QString &secondBuild)
{
    const auto display = compareVersions(firstDisplay, secondDisplay);
    if (display != VersionOrder::Same)
        return display == VersionOrder::Older;
    return compareVersions(firstBuild, secondBuild) == VersionOrder::Older;
}

} // namespace quendel
