/*
 * Describes a keyring failure as a value and words it for the user, in English or translated. The
 * kind picks the key and the sentence, and only UnexpectedStatus prints the status; reason and
 * detail do not enter the text.
 */
#include "session/keychainerror.h"

#include "core/localizedtext.h"

namespace quendel {

KeychainError::KeychainError(Kind kind, int status, Reason reason, QString detail)
    : m_kind(kind)
    , m_status(status)
    , m_reason(reason)
    , m_detail(std::move(detail))
{
}

KeychainError KeychainError::unexpectedStatus(int status, Reason reason, QString detail)
{
    return KeychainError(Kind::UnexpectedStatus, status, reason, std::move(detail));
}

KeychainError KeychainError::invalidItemData()
{
    // The 0 is only a filler, since no text of this kind shows a status.
    return KeychainError(Kind::InvalidItemData, 0, Reason::Failed, {});
}

QString KeychainError::localizationKey() const
{
    return m_kind == Kind::UnexpectedStatus ? QStringLiteral("keychain.error.status")
                                            : QStringLiteral("keychain.error.invalid_item_data");
}

QString KeychainError::defaultText() const
{
    if (m_kind == Kind::UnexpectedStatus)
        return fillPlaceholders(QStringLiteral("Keyring error: %d."), {QString::number(m_status)});
    return QStringLiteral("Keyring item data is invalid.");
}

QString KeychainError::text() const
{
    // Passes the pattern with "%d" still open, not defaultText(), so that a translation can place
    // the number itself.
    if (m_kind == Kind::UnexpectedStatus)
        return localizedText(localizationKey(), QStringLiteral("Keyring error: %d."), {QString::number(m_status)});
    return localizedText(localizationKey(), defaultText());
}

} // namespace quendel
