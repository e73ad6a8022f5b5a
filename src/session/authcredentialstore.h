#pragma once

#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

/// Durable storage of the session's refresh token. Work runs in the order it was asked for, so a
/// read asked after a delete sees the delete. Results are delivered asynchronously, never from
/// inside the call.
class AuthCredentialStore {
public:
    virtual ~AuthCredentialStore() = default;

    /// The stored text, or none when there is no item. Throws `SecretServiceError` when the store cannot
    /// answer (locked, unavailable): that is never reported as "no item".
    virtual QCoro::Task<std::optional<QString>> readString(QString account) = 0;

    /// Replaces the account's item with `value`; the previous value stays if this fails.
    virtual QCoro::Task<void> save(QString value, QString account) = 0;

    /// Queues the removal of the account's item and returns at once; failures are dropped.
    virtual void remove(QString account) = 0;

    /// Starts what the first read needs (reaching the store) and returns at once, so that a read
    /// asked soon after waits less. Failures are dropped: the read reports its own.
    virtual void prepare() {}
};

} // namespace quendel
