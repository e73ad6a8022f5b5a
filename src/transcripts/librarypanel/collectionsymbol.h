#pragma once

#include <QString>

namespace quendel {

/// The symbol drawn for a collection's icon (an icon-font class name such as "fa-folder"); the
/// folder for names it does not know.
QString collectionSymbolName(const QString &icon);

} // namespace quendel
