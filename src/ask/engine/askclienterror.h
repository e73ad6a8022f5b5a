#pragma once

#include "api/models/guardrailreply.h"
#include "core/error.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quendel::ask {

/// The failure of an Ask call or run: a code made here ("invalid_url", "invalid_response",
/// "request_failed", "stream_failed", "stream_unreadable", "source_unavailable") or sent by the service, and the
/// service's notice when one came with it. Its text (`errorDescription`) is the notice's own
/// message when it has a non-blank one, else the fixed text of the code.
class AskClientError : public Error {
public:
    explicit AskClientError(QString code, std::optional<GuardrailReply> notice = std::nullopt);

    /// The error of a failed reply's body: the code is its string "description" ("request_failed"
    /// when the body is no JSON object or has none), the notice the body read as a `GuardrailReply`
    /// (none when it does not read).
    static AskClientError fromFailedReply(const QByteArray &body);

    const QString &code() const { return m_code; }
    const std::optional<GuardrailReply> &notice() const { return m_notice; }

    /// The user text of the failure.
    QString errorDescription() const { return text(); }

    QString localizationKey() const override;
    QString defaultText() const override;
    QString text() const override;

private:
    std::optional<QString> noticeMessage() const;

    QString m_code;
    std::optional<GuardrailReply> m_notice;
};

/// "stream_unreadable": a run's event stream that cannot be read on (a line past its limit).
QString unreadableStreamCode();

/// "account_banned", "account_suspended" and "account_restricted": the codes that block asking.
bool isAccountCode(const QString &code);
/// Run error codes whose refusal text replaces the failed answer: "guardrail_…" and the account codes.
bool isRefusalCode(const QString &code);

} // namespace quendel::ask
