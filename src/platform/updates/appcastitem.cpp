#include "platform/updates/appcastitem.h"

namespace quendel {

QString AppcastItem::version() const
{
    if (versionElement)
        return versionElement->trimmed();
    if (enclosureVersion)
        return enclosureVersion->trimmed();
    return {};
}

QString AppcastItem::displayVersion() const
{
    if (shortVersionElement)
        return shortVersionElement->trimmed();
    if (enclosureShortVersion)
        return enclosureShortVersion->trimmed();
    return version();
}

} // namespace quendel
