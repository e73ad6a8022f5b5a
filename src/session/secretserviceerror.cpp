/*
 * Builds the secret store's errors through two factories and words them for the user. The kind
 * selects both key and text; only the status enters the message, while reason and detail stay with
 * the accessors.
 */
#include "session/secretserviceerror.h"

#include "core/localizedtext.h"

namespace quendel {

SecretServiceError::SecretServiceError(Kind kind, int status, Reason reason, QString detail)
    : m_kind(kind)
    , m_status(status)
    , m_reason(reason)
    , m_detail(std::move(detail))
{
}

SecretServiceError SecretServiceError::unexpectedStatus(int status, Reason reason, QString detail)
{
    return SecretServiceError(Kind::UnexpectedStatus, status, reason, std::move(detail));
}

SecretServiceError SecretServiceError::invalidItemData()
{
    // Status and reason are placeholders here: no text of this kind uses them.
    return SecretServiceError(Kind::InvalidItemData, 0, Reason::Failed, {});
}

QString SecretServiceError::localizationKey() const
{
    return m_kind == Kind::UnexpectedStatus ? QStringLiteral("secret_service.error.status")
                                            : QStringLiteral("secret_service.error.invalid_item_data");
}

QString SecretServiceError::defaultText() const
{
    if (m_kind == Kind::UnexpectedStatus)
        return fillPlaceholders(QStringLiteral("Keyring error: %d."), {QString::number(m_status)});
    return QStringLiteral("Keyring item data is invalid.");
}

QString SecretServiceError::text() const
{
    // The template and the number are passed separately so that a translation can place the number
    // itself; `defaultText()` has it filled in already.
    if (m_kind == Kind::UnexpectedStatus)
        return localizedText(localizationKey(), QStringLiteral("Keyring error: %d."), {QString::number(m_status)});
    return localizedText(localizationKey(), defaultText());
}

} // namespace quendel
