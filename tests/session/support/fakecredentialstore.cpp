#include "session/support/fakecredentialstore.h"

#include <QTimer>
#include <QCoro/QCoroFuture>

namespace quendel::test {

FakeCredentialStore::FakeCredentialStore(QObject *parent)
    : QObject(parent)
{
}

FakeCredentialStore::~FakeCredentialStore()
{
    for (auto &operation : m_queue) {
        operation.promise->setException(std::make_exception_ptr(SecretServiceError::unexpectedStatus(
            -1, SecretServiceError::Reason::Unavailable, QStringLiteral("store destroyed"))));
        operation.promise->finish();
    }
}

QCoro::Task<std::optional<QString>> FakeCredentialStore::readString(QString account)
{
    // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice.
    auto reading = enqueue(QStringLiteral("read"), account, {});
    co_return co_await reading;
}

QCoro::Task<void> FakeCredentialStore::save(QString value, QString account)
{
    auto saving = enqueue(QStringLiteral("save"), account, value);
    co_await saving;
}

void FakeCredentialStore::remove(QString account)
{
    if (m_removalDelayMs == 0) {
        enqueue(QStringLiteral("remove"), account, {});
        return;
    }
    m_calls.append(QStringLiteral("remove:") + account);
    QTimer::singleShot(m_removalDelayMs, this, [this, account] { m_values.remove(account); });
}

std::optional<QString> FakeCredentialStore::value(const QString &account) const
{
    if (!m_values.contains(account))
        return std::nullopt;
    return m_values.value(account);
}

void FakeCredentialStore::setValue(const QString &account, const QString &value)
{
    m_values.insert(account, value);
}

int FakeCredentialStore::callCount(const QString &kind) const
{
    int count = 0;
    for (const QString &call : m_calls)
        count += call.startsWith(kind + QLatin1Char(':')) ? 1 : 0;
    return count;
}

void FakeCredentialStore::releaseSaves()
{
    m_holdSaves = false;
    schedule();
}

bool FakeCredentialStore::isSaveWaiting() const
{
    return m_holdSaves && !m_queue.empty() && m_queue.front().kind == QLatin1String("save");
}

QFuture<std::optional<QString>> FakeCredentialStore::enqueue(const QString &kind, const QString &account,
                                                            const QString &value)
{
    m_calls.append(kind + QLatin1Char(':') + account);
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    m_queue.push_back({kind, account, value, promise});
    schedule();
    return promise->future();
}

void FakeCredentialStore::schedule()
{
    if (m_scheduled || m_queue.empty())
        return;
    m_scheduled = true;
    QTimer::singleShot(m_delayMs, this, [this] {
        m_scheduled = false;
        runFront();
    });
}

void FakeCredentialStore::runFront()
{
    if (m_queue.empty() || isSaveWaiting())
        return;
    Operation operation = std::move(m_queue.front());
    m_queue.pop_front();
    const bool isRead = operation.kind == QLatin1String("read");
    const bool isSave = operation.kind == QLatin1String("save");
    const auto &failure = isRead ? m_readFailure : isSave ? m_saveFailure : std::optional<SecretServiceError>();
    if (failure) {
        operation.promise->setException(std::make_exception_ptr(*failure));
    } else {
        std::optional<QString> result;
        if (isRead)
            result = value(operation.account);
        else if (isSave)
            m_values.insert(operation.account, operation.value);
        else
            m_values.remove(operation.account);
        operation.promise->addResult(result);
    }
    operation.promise->finish();
    schedule();
}

} // namespace quendel::test
