#pragma once

#include "core/error.h"

#include <QString>

namespace quendel {

/// A failure of the secret store: the Secret Service is missing, locked or answered with an error
/// (`UnexpectedStatus`), or the stored secret is not text (`InvalidItemData`). Never means "no item".
class SecretServiceError : public Error {
public:
    enum class Kind { UnexpectedStatus, InvalidItemData };
    /// Why an `UnexpectedStatus` happened; the user sees only the status.
    enum class Reason { Unavailable, Locked, Failed };

    static SecretServiceError unexpectedStatus(int status, Reason reason, QString detail);
    static SecretServiceError invalidItemData();

    Kind kind() const { return m_kind; }
    Reason reason() const { return m_reason; }
    int status() const { return m_status; }
    /// The Secret Service's own wording, for diagnostics; holds no secret.
    QString detail() const { return m_detail; }

    QString localizationKey() const override;
    QString defaultText() const override;
    QString text() const override;

private:
    SecretServiceError(Kind kind, int status, Reason reason, QString detail);

    Kind m_kind;
    int m_status;
    Reason m_reason;
    QString m_detail;
};

} // namespace quendel
