#include "core/secureaddress.h"

#include <QHostAddress>

namespace quendel {

bool isSecureOrLoopbackAddress(const QUrl &address)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QHostAddress host(address.host());
    return !host.isNull() && host.isLoopback();
}

} // namespace quendel
