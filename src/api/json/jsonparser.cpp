#include "api/json/jsonparser.h"

namespace quendel {

Json parseJson(const QByteArray &bytes)
{
    Json document = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        throw JsonDecodingError(QString(), QStringLiteral("The given data was not valid JSON."));
    return document;
}

} // namespace quendel
