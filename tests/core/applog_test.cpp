#include "core/applog.h"
#include "core/logfilerotation.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace quendel;

namespace {

class AppLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLoggingEnabled(true);
        prepareLogFile();
        flushLogFile();
        before = test::readFile(logFilePath()).size();
    }
    void TearDown() override { setLoggingEnabled(true); }

    QByteArray written()
    {
        flushLogFile();
        return test::readFile(logFilePath()).mid(before);
    }

    qsizetype before = 0;
};

TEST_F(AppLogTest, LineHasStampLevelCategoryAndMessage)
{
    log(QStringLiteral("m"), AppLogLevel::Info, QStringLiteral("app"));
    const QString line = QString::fromUtf8(written());
    static const QRegularExpression format(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z \\[INFO\\] \\[app\\] m\\n$"));
    EXPECT_TRUE(format.match(line).hasMatch()) << line.toStdString();
}

TEST_F(AppLogTest, LevelsEmptyPartsAndLineFeedsStandAsWritten)
{
    log(QStringLiteral("d"), AppLogLevel::Debug, QStringLiteral("c"));
    log(QStringLiteral("w"), AppLogLevel::Warning, QStringLiteral("c"));
    log(QStringLiteral("e"), AppLogLevel::Error, QStringLiteral("c"));
    log(QString(), AppLogLevel::Info, QString());
    log(QStringLiteral("two\nlines\n"), AppLogLevel::Info, QStringLiteral("c"));
    const QStringList lines = QString::fromUtf8(written()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(lines[0].endsWith(QLatin1String(" [DEBUG] [c] d")));
    EXPECT_TRUE(lines[1].endsWith(QLatin1String(" [WARNING] [c] w")));
    EXPECT_TRUE(lines[2].endsWith(QLatin1String(" [ERROR] [c] e")));
    EXPECT_TRUE(lines[3].endsWith(QLatin1String(" [INFO] [] ")));
    EXPECT_TRUE(lines[4].endsWith(QLatin1String(" [INFO] [c] two")));
    EXPECT_EQ(lines[5], QLatin1String("lines"));
    EXPECT_EQ(lines[6], QString());
    EXPECT_EQ(lines[7], QString());
}

TEST_F(AppLogTest, SwitchedOffWritesNothing)
{
    setLoggingEnabled(false);
    log(QStringLiteral("hidden"), AppLogLevel::Error, QStringLiteral("app"));
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(AppLogTest, DeletedFileIsRecreatedWithOnlyTheNextLine)
{
    flushLogFile();
    ASSERT_TRUE(QFile::remove(logFilePath()));
    before = 0;
    log(QStringLiteral("fresh"), AppLogLevel::Info, QStringLiteral("app"));
    const QByteArray content = written();
    EXPECT_TRUE(content.endsWith(" [INFO] [app] fresh\n"));
    EXPECT_EQ(content.count('\n'), 1);
}

TEST_F(AppLogTest, AsyncLinesFollowEarlierMainThreadLinesInOrder)
{
    log(QStringLiteral("main-1"), AppLogLevel::Info, QStringLiteral("t"));
    log(QStringLiteral("main-2"), AppLogLevel::Info, QStringLiteral("t"));
    QThread *worker = QThread::create([] {
        for (int i = 0; i < 100; ++i)
            logAsync(QStringLiteral("async-%1").arg(i), AppLogLevel::Info, QStringLiteral("t"));
    });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    test::processEventsFor(std::chrono::milliseconds(50));

    QStringList messages;
    for (const QString &line : QString::fromUtf8(written()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        messages << line.section(QLatin1String("] [t] "), 1);
    ASSERT_EQ(messages.size(), 102);
    EXPECT_EQ(messages[0], QLatin1String("main-1"));
    EXPECT_EQ(messages[1], QLatin1String("main-2"));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(messages[i + 2], QStringLiteral("async-%1").arg(i));
}

TEST_F(AppLogTest, FileLivesInQuendelLogsOfTheDataFolderAndOnlyItsOwnerReadsIt)
{
    EXPECT_TRUE(logFilePath().endsWith(QLatin1String("/QuendelLogs/quendel.log")));
    EXPECT_TRUE(QFileInfo::exists(logFilePath()));
    EXPECT_EQ(QFile::permissions(logFilePath()) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFile::permissions(QFileInfo(logFilePath()).absolutePath()) & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(AppLogFileTest, RotatesPastItsLimitKeepingTheNewestFiles)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("quendel.log"));
    const QByteArray line(100, 'x');
    // 100-byte lines against a 250-byte limit: two lines per file.
    for (int index = 0; index < 12; ++index)
        appendToLogFile(path, QByteArray::number(index).rightJustified(2, '0') + line.mid(2), 250);

    QStringList files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({QStringLiteral("quendel.log"), QStringLiteral("quendel.log.1"),
                                  QStringLiteral("quendel.log.2"), QStringLiteral("quendel.log.3")}));
    // Newest in the current file, then older ones in order; the oldest lines are gone.
    EXPECT_TRUE(test::readFile(path).startsWith("10"));
    EXPECT_TRUE(test::readFile(path + QStringLiteral(".1")).startsWith("08"));
    EXPECT_TRUE(test::readFile(path + QStringLiteral(".3")).startsWith("04"));
    for (const QString &file : files) {
        EXPECT_LE(QFileInfo(folder.filePath(file)).size(), 250) << file.toStdString();
        EXPECT_EQ(QFile::permissions(folder.filePath(file)) & 0x0077, QFile::Permissions()) << file.toStdString();
    }
}

} // namespace
