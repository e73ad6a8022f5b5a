#include "platform/singleinstance/singleinstance.h"

#include "support/testsupport.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quendel;

namespace {

// The second launch blocks while it talks to the first, so it runs on another thread here, as it
// runs in another process in real use.
bool forwardFromAnotherLaunch(const QString &socketPath, const QStringList &addresses)
{
    QFuture<bool> forwarded = QtConcurrent::run([socketPath, addresses]() {
        SingleInstance second(socketPath);
        return second.forwardToRunningInstance(addresses);
    });
    test::waitUntil([&forwarded]() { return forwarded.isFinished(); });
    return forwarded.result();
}

} // namespace

TEST(SingleInstanceTest, ASecondLaunchHandsItsAddressesToTheFirst)
{
    QTemporaryDir folder;
    const QString socketPath = folder.filePath(QStringLiteral("instance"));
    SingleInstance first(socketPath);
    ASSERT_TRUE(first.listen());

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(socketPath).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u) << "only the user may connect";

    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    const QStringList addresses = {QStringLiteral("quendel-export://complete"),
                                   QStringLiteral("quendel://calendar/callback?code=a%20b&state=\u00e9")};
    EXPECT_TRUE(forwardFromAnotherLaunch(socketPath, addresses + QStringList{QStringLiteral("quendel://x\ny")}));
    ASSERT_TRUE(activations.size() == 1 || activations.wait(5000));
    EXPECT_EQ(activations.first().first().toStringList(), addresses) << "sent as typed; a line break is never forwarded";

    // A launch without an address still raises the running instance.
    EXPECT_TRUE(forwardFromAnotherLaunch(socketPath, {}));
    ASSERT_TRUE(activations.size() == 2 || activations.wait(5000));
    EXPECT_TRUE(activations.at(1).first().toStringList().isEmpty());
}

TEST(SingleInstanceTest, NothingToForwardToWhenNoInstanceRuns)
{
    QTemporaryDir folder;
    const QString socketPath = folder.filePath(QStringLiteral("instance"));
    EXPECT_FALSE(forwardFromAnotherLaunch(socketPath, {QStringLiteral("quendel-export://complete")}));

    // A socket file left by a crashed instance does not stop the next one from starting.
    {
        QLocalServer crashed;
        crashed.listen(socketPath);
        crashed.close();
    }
    QFile stale(socketPath);
    if (!stale.exists()) {
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance next(socketPath);
    EXPECT_TRUE(next.listen());
    SingleInstance third(socketPath);
    EXPECT_FALSE(third.listen()) << "an answering instance is never replaced";
}

TEST(SingleInstanceTest, AnUnfinishedOrOversizedMessageActivatesNothing)
{
    QTemporaryDir folder;
    const QString socketPath = folder.filePath(QStringLiteral("instance"));
    SingleInstance first(socketPath);
    ASSERT_TRUE(first.listen());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    QLocalSocket silent;
    silent.connectToServer(socketPath);
    ASSERT_TRUE(silent.waitForConnected(1000));
    silent.write("quendel-export://complete\n");
    silent.flush();

    QLocalSocket flooding;
    flooding.connectToServer(socketPath);
    ASSERT_TRUE(flooding.waitForConnected(1000));
    flooding.write(QByteArray(70 * 1024, 'a') + "\n\n");
    flooding.flush();

    EXPECT_TRUE(test::waitUntil([&]() {
        return silent.state() == QLocalSocket::UnconnectedState && flooding.state() == QLocalSocket::UnconnectedState;
    }));
    EXPECT_EQ(activations.size(), 0);
}
