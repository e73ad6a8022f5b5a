#include "recording/conversion/partialoutputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace quendel;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(PartialOutputFile, OnlyACommittedFileWithContentGetsTheFinalName)
{
    QTemporaryDir dir;
    const QString finalPath = dir.filePath(QStringLiteral("take_opus_1.ogg"));
    {
        PartialOutputFile empty(finalPath);
        ASSERT_TRUE(empty.isLocked());
        EXPECT_EQ(empty.path(), dir.filePath(QStringLiteral(".take_opus_1.ogg.partial")));
        EXPECT_FALSE(empty.commit());
        EXPECT_FALSE(QFile::exists(empty.path()));
    }
    {
        PartialOutputFile abandoned(finalPath);
        write(abandoned.path(), "OggS");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    PartialOutputFile written(finalPath);
    write(written.path(), "OggS");
    ASSERT_TRUE(written.commit());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("take_opus_1.ogg")});
}

TEST(PartialOutputFile, LeftoversGoButAFileStillBeingWrittenAndOtherFilesStay)
{
    QTemporaryDir dir;
    // What a killed run left: the name, and no one holding it.
    write(dir.filePath(QStringLiteral(".old_opus_1.ogg.partial")), "OggS");
    // Hidden files of other programs that merely look alike.
    write(dir.filePath(QStringLiteral(".notes.partial")), "mine");
    write(dir.filePath(QStringLiteral("take_opus_2.ogg")), "OggS");
    const auto running = std::make_unique<PartialOutputFile>(dir.filePath(QStringLiteral("take_opus_3.ogg")));
    write(running->path(), "OggS");

    PartialOutputFile::removeLeftovers(dir.path());

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".notes.partial"), QStringLiteral(".take_opus_3.ogg.partial"),
                           QStringLiteral("take_opus_2.ogg")}));
}
