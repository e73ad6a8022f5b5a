#include "export/addressopener.h"

#include <QDesktopServices>

namespace quendel {

namespace {

class DesktopAddressOpener : public AddressOpener {
public:
    bool open(const QUrl &address) override { return QDesktopServices::openUrl(address); }
};

} // namespace

AddressOpener &AddressOpener::desktop()
{
    static DesktopAddressOpener opener;
    return opener;
}

} // namespace quendel
