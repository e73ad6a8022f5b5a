#include "core/applog.h"

#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

TEST_F(AppLogTest, FileLivesInQuendelLogsOfTheDataFolder)
{
    EXPECT_TRUE(logFilePath().endsWith(QLatin1String("/QuendelLogs/quendel.log")));
    EXPECT_TRUE(QFileInfo::exists(logFilePath()));
}

} // namespace
