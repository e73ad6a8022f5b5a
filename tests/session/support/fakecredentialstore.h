#pragma once

#include "session/authcredentialstore.h"
#include "session/secretserviceerror.h"

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QStringList>
#include <deque>
#include <memory>

namespace quendel::test {

/// An in-memory credential store for tests. It runs calls one at a time in the order they were
/// made, like the Secret Service store, and always answers from the event loop, never from inside
/// the call. It records every call ("read:<account>", "save:<account>", "remove:<account>"), can
/// add a delay to each call, fail reads or saves, and hold saves until a test releases them.
class FakeCredentialStore : public QObject, public AuthCredentialStore {
    Q_OBJECT
public:
    explicit FakeCredentialStore(QObject *parent = nullptr);
    ~FakeCredentialStore() override;

    QCoro::Task<std::optional<QString>> readString(QString account) override;
    QCoro::Task<void> save(QString value, QString account) override;
    void remove(QString account) override;

    /// Stored value of `account`, as the store holds it now.
    std::optional<QString> value(const QString &account) const;
    /// Puts a value in place at once, without recording a call (test setup).
    void setValue(const QString &account, const QString &value);

    /// Every call so far, in call order.
    QStringList calls() const { return m_calls; }
    int callCount(const QString &kind) const;

    void setDelay(int milliseconds) { m_delayMs = milliseconds; }
    /// A slow keyring: a removal lands `milliseconds` after it was asked for, and calls asked after it
    /// still see the item meanwhile.
    void delayRemovals(int milliseconds) { m_removalDelayMs = milliseconds; }
    void failReads(std::optional<SecretServiceError> error) { m_readFailure = std::move(error); }
    void failSaves(std::optional<SecretServiceError> error) { m_saveFailure = std::move(error); }

    /// While held, a save at the front of the queue waits (and everything behind it).
    void holdSaves() { m_holdSaves = true; }
    void releaseSaves();
    /// True when a save is waiting at the front of the queue because saves are held.
    bool isSaveWaiting() const;

    /// True when no call is queued or running.
    bool isIdle() const { return m_queue.empty(); }

private:
    struct Operation {
        QString kind;
        QString account;
        QString value;
        std::shared_ptr<QPromise<std::optional<QString>>> promise;
    };

    QFuture<std::optional<QString>> enqueue(const QString &kind, const QString &account, const QString &value);
    void schedule();
    void runFront();

    QMap<QString, QString> m_values;
    QStringList m_calls;
    std::deque<Operation> m_queue;
    bool m_scheduled = false;
    bool m_holdSaves = false;
    int m_delayMs = 0;
    int m_removalDelayMs = 0;
    std::optional<SecretServiceError> m_readFailure;
    std::optional<SecretServiceError> m_saveFailure;
};

} // namespace quendel::test
