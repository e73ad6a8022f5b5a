#include "workspaceadmin/listingcut.h"

#include <cstring>
#include <vector>

namespace quendel {

namespace {

// The position of the quote that ends the string whose text starts at `from` (`size` when none): most
// of a reply's bytes lie in strings, so they are searched, not walked.
qsizetype stringEnd(const char *data, qsizetype from, qsizetype size)
{
    for (qsizetype at = from; at < size;) {
        const auto *quote = static_cast<const char *>(std::memchr(data + at, '"', std::size_t(size - at)));
        if (!quote)
            return size;
        const qsizetype position = quote - data;
        qsizetype backslashes = 0;
        while (position - backslashes > from && data[position - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return position;
        at = position + 1;
    }
    return size;
}

} // namespace

QByteArray cutListings(const QByteArray &text, std::size_t listed)
{
    const char *const data = text.constData();
    const qsizetype size = text.size();
    QByteArray kept;
    qsizetype copiedUpTo = 0;
    // Open containers, innermost last; a listing is an array directly inside the root object.
    std::vector<char> open;
    std::size_t elements = 0;
    bool elementOpen = false;
    bool dropping = false;
    for (qsizetype index = 0; index < size; ++index) {
        const char c = data[index];
        const bool inListing = open.size() == 2 && open[0] == '{' && open[1] == '[';
        if (c == '"') {
            // Strings are passed over whole, escapes included.
            if (inListing && !elementOpen) {
                elementOpen = true;
                ++elements;
            }
            index = stringEnd(data, index + 1, size);
            continue;
        }
        if (inListing && c == ',' && !dropping) {
            elementOpen = false;
            if (elements == listed) {
                // The rest of this list goes unread: the kept text ends before this comma.
                kept.append(data + copiedUpTo, index - copiedUpTo);
                dropping = true;
            }
            continue;
        }
        if (c == '[' || c == '{') {
            if (inListing && !elementOpen) {
                elementOpen = true;
                ++elements;
            }
            open.push_back(c);
            if (open.size() == 2 && open[0] == '{' && c == '[') {
                elements = 0;
                elementOpen = false;
            }
            continue;
        }
        if (c == ']' || c == '}') {
            if (open.empty())
                return text; // not JSON: the parser says so
            if (inListing && c == ']' && dropping) {
                copiedUpTo = index;
                dropping = false;
            }
            open.pop_back();
            continue;
        }
        if (inListing && !elementOpen && c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            elementOpen = true;
            ++elements;
        }
    }
    if (dropping)
        return text; // a list that never ends: the parser refuses the whole text
    if (copiedUpTo == 0)
        return text;
    kept.append(data + copiedUpTo, size - copiedUpTo);
    return kept;
}

} // namespace quendel
