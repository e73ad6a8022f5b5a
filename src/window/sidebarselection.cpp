/*
 * Hashes the kind and the identifier, the two members equality compares, so equal selections hash
 * alike.
 */
#include "window/sidebarselection.h"

#include <QHashFunctions>

namespace quendel {

size_t qHash(const SidebarSelection &selection, size_t seed)
{
    return qHashMulti(seed, int(selection.kind()), selection.identifier());
}

} // namespace quendel
