#include "recording/conversion/ffmpeglocator.h"

#include "recording/conversion/conversionfixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendel;

TEST(FfmpegLocator, SearchesEachFolderOnceInPathOrderThenTheExtraFolders)
{
    EXPECT_EQ(FfmpegLocator::searchPathCandidates(QStringLiteral("/a::/usr/bin:/a"), FfmpegLocator::wellKnownFolders()),
              (QStringList{QStringLiteral("/a/ffmpeg"), QStringLiteral("/usr/bin/ffmpeg"),
                           QStringLiteral("/usr/local/bin/ffmpeg")}));
    EXPECT_EQ(FfmpegLocator::searchPathCandidates(QString(), FfmpegLocator::wellKnownFolders()),
              (QStringList{QStringLiteral("/usr/local/bin/ffmpeg"), QStringLiteral("/usr/bin/ffmpeg")}));
}

TEST(FfmpegLocator, TakesTheFirstExecutableRegularFile)
{
    QTemporaryDir dir;
    const QString notExecutable = dir.filePath(QStringLiteral("plain"));
    QFile(notExecutable).open(QIODevice::WriteOnly);
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    const QString script = test::writeScript(dir.path(), QStringLiteral("ffmpeg"), "exit 0");

    EXPECT_EQ(FfmpegLocator::firstExecutable({QString(), dir.filePath(QStringLiteral("missing")), notExecutable, folder,
                                              script, QStringLiteral("/usr/bin/ffmpeg")}),
              script);
    EXPECT_EQ(FfmpegLocator::firstExecutable({notExecutable, folder}), QString());
}
