/*
 * Writes only the fields that are set, so a request holding just a name produces a body with that
 * single key.
 */
#include "api/models/collectionrequest.h"

namespace quendel {

JsonObjectWriter CollectionRequest::toJson() const
{
    JsonObjectWriter body;
    body.setIfPresent("name", name);
    body.setIfPresent("icon", icon);
    body.setIfPresent("color", color);
    return body;
}

} // namespace quendel
