#pragma once

#include "session/authcredentialstore.h"

namespace quendel {

class SerialWorker;

/// The refresh token's store in the Secret Service: one item per account, matched by the
/// attributes "service" and "account". Every Secret Service call runs on the store's own worker
/// thread, so a slow or missing service never blocks the main thread; nothing ever asks the user to
/// unlock, so a locked keyring is reported as an error instead of waiting for a prompt.
class SecretServiceStore : public AuthCredentialStore {
public:
    explicit SecretServiceStore(QString service);
    ~SecretServiceStore() override;

    QString service() const { return m_service; }

    QCoro::Task<std::optional<QString>> readString(QString account) override;
    QCoro::Task<void> save(QString value, QString account) override;
    void remove(QString account) override;
    /// Connects to the Secret Service and opens its session on the worker thread.
    void prepare() override;

    /// Blocks until every queued call has run. For tests.
    void waitForIdle();

private:
    QString m_service;
    SerialWorker &m_worker;
};

} // namespace quendel
