#include "core/secureaddress.h"

#include <QHostAddress>

namespace quendel {

bool isSecureAddress(const QUrl &address)
{
    // QUrl keeps the scheme in lower case.
    return address.isValid() && !address.host().isEmpty() && address.scheme() == QLatin1String("https");
}

bool isSecureOrLoopbackAddress(const QUrl &address)
{
    if (isSecureAddress(address))
        return true;
    if (!address.isValid() || address.host().isEmpty() || address.scheme() != QLatin1String("http"))
        return false;
    if (address.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress host(address.host());
    return !host.isNull() && host.isLoopback();
}

} // namespace quendel
