#include "ui/design/resourcefont.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>

namespace quendel {

int addResourceFont(const QString &resourcePath)
{
    const QResource resource(resourcePath);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return QFontDatabase::addApplicationFont(resourcePath);
    // A compiled-in resource lives as long as the program, so the database may keep pointing at it.
    return QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
}

} // namespace quendel
