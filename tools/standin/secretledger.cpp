#include "standin/secretledger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>

namespace quendel::standin {

void recordSecret(const QString &secret)
{
    static QMutex mutex;
    const QString root = qEnvironmentVariable("QUENDEL_TEST_ROOT");
    if (root.isEmpty() || secret.isEmpty())
        return;
    QMutexLocker lock(&mutex);
    const QString folder = root + QStringLiteral("/secrets");
    QDir().mkpath(folder);
    QFile ledger(folder + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid()));
    if (ledger.open(QIODevice::Append))
        ledger.write(secret.toUtf8() + '\n');
}

} // namespace quendel::standin
