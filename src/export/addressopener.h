#pragma once

#include <QUrl>

namespace quendel {

/// Hands an address to the user's browser. Tests put a recorder in its place.
class AddressOpener {
public:
    virtual ~AddressOpener() = default;
    /// False when nothing could open it.
    virtual bool open(const QUrl &address) = 0;

    /// The desktop's opener (QDesktopServices).
    static AddressOpener &desktop();
};

} // namespace quendel
