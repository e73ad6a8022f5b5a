/*
 * Doubles ampersands in a copy, leaving the caller's string unchanged.
 */
#include "ui/design/mnemonicsafe.h"

namespace quendel {

QString mnemonicSafe(const QString &text)
{
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

} // namespace quendel
