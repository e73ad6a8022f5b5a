#include "updates/installedversion.h"

#include "core/buildsettings.h"
#include "platform/updates/updatebuildsettings.h"

namespace quendel {

namespace {

std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

InstalledVersion InstalledVersion::current()
{
    return {nonEmpty(QStringLiteral(QUENDEL_VERSION)), nonEmpty(QStringLiteral(QUENDEL_BUILD_NUMBER))};
}

} // namespace quendel
