#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>

namespace quendel {

/// The text of a reply with each list directly inside its root object cut to its first `listed`
/// elements, the rest dropped unread (not parsed, not checked to be JSON), so that a reply of any
/// length costs its parse no more than the entries kept. A text whose root is no object, or with
/// no list longer than `listed`, comes back unchanged; one that is not JSON stays for the parser to refuse.
QByteArray cutListings(const QByteArray &text, std::size_t listed);

} // namespace quendel
