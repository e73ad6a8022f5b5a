#include "session/support/logcapture.h"

#include "standin/secretledger.h"

#include <QMutex>

namespace quendel::test {

namespace {

QMutex secretsMutex;
QStringList &secretList()
{
    static QStringList list;
    return list;
}

} // namespace

void rememberSecrets(const QStringList &secrets)
{
    QMutexLocker lock(&secretsMutex);
    for (const QString &secret : secrets) {
        if (!secret.isEmpty() && !secretList().contains(secret)) {
            secretList().append(secret);
            standin::recordSecret(secret);
        }
    }
}

QStringList rememberedSecrets()
{
    QMutexLocker lock(&secretsMutex);
    return secretList();
}

} // namespace quendel::test
