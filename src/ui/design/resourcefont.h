#pragma once

#include <QString>

namespace quendel {

/// Registers the font stored at `resourcePath` (":/…") with the font database, as
/// `QFontDatabase::addApplicationFont` does. A font stored uncompressed is read where the resource
/// lies in the program's image instead of copied to the heap: pages of it that no glyph needs stay on
/// disk. Returns the font's id, -1 when the database refuses it.
int addResourceFont(const QString &resourcePath);

} // namespace quendel
