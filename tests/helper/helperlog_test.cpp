#include "helper/helperlog.h"

#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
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
