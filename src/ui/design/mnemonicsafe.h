#pragma once

#include <QString>

namespace quendel {

/// `text` for a button, menu item or tab, where "&" marks a keyboard shortcut: every "&" is
/// doubled, so outside text ("R&D sync") shows as written and never gains a shortcut.
QString mnemonicSafe(const QString &text);

} // namespace quendel
