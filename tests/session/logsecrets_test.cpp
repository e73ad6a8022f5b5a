// After every other test of this executable: no log written during the run holds a token, code or
// verifier that the stand-in issued or received, or that a test made up as a stored secret.

#include "session/support/logcapture.h"

#include "core/applog.h"

#include "testsupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class LogSecretsCheck : public ::testing::Environment {
public:
    void SetUp() override
    {
        quendel::prepareLogFile();
        quendel::flushLogFile();
    }

    void TearDown() override
    {
        quendel::flushLogFile();
        QStringList logs = {quendel::logFilePath()};
        const QString root = qEnvironmentVariable("QUENDEL_TEST_ROOT");
        if (!root.isEmpty()) {
            QDirIterator it(root, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = QFileInfo(it.next()).canonicalFilePath();
                if (!logs.contains(path))
                    logs.append(path);
            }
        }
        const QStringList secrets = quendel::test::rememberedSecrets();
        // On a full run the check means something only when secrets went through code that logs.
        if (GTEST_FLAG_GET(filter) == "*") {
            EXPECT_GT(secrets.size(), 10);
            const QString ownLog = QString::fromUtf8(quendel::test::readFile(quendel::logFilePath()));
            EXPECT_TRUE(ownLog.contains(QStringLiteral("Token request grant_type=authorization_code")));
        }
        for (const QString &path : logs) {
            const QByteArray content = quendel::test::readFile(path);
            for (const QString &secret : secrets)
                EXPECT_FALSE(content.contains(secret.toUtf8())) << path.toStdString() << " holds a secret";
        }
    }
};

const auto *const registered = ::testing::AddGlobalTestEnvironment(new LogSecretsCheck);

} // namespace
