/*
 * Joins what was wrong and where into the one message the base error receives.
 */
#include "api/json/jsondecodingerror.h"

namespace quendel {

namespace {

QString detailText(const QString &codingPath, const QString &debugDescription)
{
    if (codingPath.isEmpty())
        return debugDescription;
    return debugDescription + QStringLiteral(" (at ") + codingPath + u')';
}

} // namespace

// The base is built first, so detailText() reads both strings before they are moved into the
// members.
JsonDecodingError::JsonDecodingError(QString codingPath, QString debugDescription)
    : DecodingError(detailText(codingPath, debugDescription))
    , m_codingPath(std::move(codingPath))
    , m_debugDescription(std::move(debugDescription))
{
}

} // namespace quendel
