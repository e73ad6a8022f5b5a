#include "helper/helperlog.h"

#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quendel;

TEST(HelperLog, LinesCarryStampLevelAndCategoryInTheDataFolder)
{
    EXPECT_EQ(helperLogFilePath(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                       + QStringLiteral("/QuendelLogs/quendel-helper.log"));
    QFile::remove(helperLogFilePath());

    helperLog(QStringLiteral("first"), HelperLogLevel::Info, QStringLiteral("lifecycle"));
    helperLog(QStringLiteral("two\nlines"), HelperLogLevel::Warning, QStringLiteral("xpc"));
    helperLog(QStringLiteral("last"), HelperLogLevel::Debug, QStringLiteral("conversion"));

    const QString stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z");
    const QRegularExpression expected(QStringLiteral("^%1 \\[INFO\\] \\[lifecycle\\] first\n"
                                                     "%1 \\[WARNING\\] \\[xpc\\] two\nlines\n"
                                                     "%1 \\[DEBUG\\] \\[conversion\\] last\n$")
                                          .arg(stamp));
    const QString content = QString::fromUtf8(test::readFile(helperLogFilePath()));
    EXPECT_TRUE(expected.match(content).hasMatch()) << content.toStdString();
}

TEST(HelperLog, ADeletedFileIsRecreatedWithTheNextLineAlone)
{
    helperLog(QStringLiteral("before"), HelperLogLevel::Info, QStringLiteral("lifecycle"));
    ASSERT_TRUE(QFile::remove(helperLogFilePath()));

    helperLog(QStringLiteral("after"), HelperLogLevel::Error, QStringLiteral("conversion"));

    const QString content = QString::fromUtf8(test::readFile(helperLogFilePath()));
    EXPECT_TRUE(content.endsWith(QStringLiteral(" [ERROR] [conversion] after\n"))) << content.toStdString();
    EXPECT_EQ(content.count(QLatin1Char('\n')), 1);
}

TEST(HelperLog, TheLogIsTheUsersAloneWhateverTheUmask)
{
    // The log names recordings. A permissive umask and a folder an earlier version left open.
    const QString folder = QFileInfo(helperLogFilePath()).absolutePath();
    const mode_t previous = ::umask(S_IWGRP | S_IWOTH);
    QFile::remove(helperLogFilePath());
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));

    helperLog(QStringLiteral("/home/u/Quendel Recordings/meeting.wav"), HelperLogLevel::Info, QStringLiteral("conversion"));
    ::umask(previous);

    struct stat folderState {};
    struct stat fileState {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &folderState), 0);
    ASSERT_EQ(::stat(QFile::encodeName(helperLogFilePath()).constData(), &fileState), 0);
    EXPECT_EQ(folderState.st_mode & 07777, 0700u);
    EXPECT_EQ(fileState.st_mode & 07777, 0600u);
}

TEST(HelperLog, TheHelpersFirstStartCreatesItsLogForTheUserAloneUnderUmask022)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    // No bus to take its name on: the helper ends right after its first log lines.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + data.filePath(QStringLiteral("no-bus")));
    QProcess helper;
    helper.setProcessEnvironment(environment);
    const mode_t previous = ::umask(022);
    helper.start(QStringLiteral(QUENDEL_HELPER_EXECUTABLE), {});
    const bool started = helper.waitForStarted(10'000);
    ::umask(previous);
    ASSERT_TRUE(started);
    ASSERT_TRUE(helper.waitForFinished(30'000));

    const QString log = data.filePath(QStringLiteral("QuendelLogs/quendel-helper.log"));
    struct stat fileState {};
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &fileState), 0);
    EXPECT_EQ(fileState.st_mode & 07777, 0600u);
    EXPECT_TRUE(test::readFile(log).contains("Quendel Helper starting."));
}
