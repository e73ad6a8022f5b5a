/*
 * Turns reply bytes into a document by calling JsonDocument::parse.
 */
#include "api/json/jsonparser.h"

namespace quendel {

JsonDocument parseJson(const QByteArray &bytes)
{
    return JsonDocument::parse(bytes);
}

} // namespace quendel
