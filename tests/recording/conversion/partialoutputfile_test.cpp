#include "recording/conversion/partialoutputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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
    const QString uuid = QStringLiteral("0F8A6B2C-3D4E-4F50-8A1B-2C3D4E5F6A7B");
    // What killed runs left: names of the exact form, and no one holding them.
    write(dir.filePath(QStringLiteral(".old_opus_") + uuid + QStringLiteral(".ogg.partial")), "OggS");
    write(dir.filePath(QStringLiteral(".my_opus_take_opus_") + uuid + QStringLiteral(".ogg.partial")), "OggS");
    // Files of the user or of other programs that merely look alike.
    const QStringList others{
        QStringLiteral(".notes.partial"),
        QStringLiteral(".notes_opus_draft.ogg.partial"),
        QStringLiteral(".old_opus_1.ogg.partial"),
        QStringLiteral(".old_opus_") + uuid.toLower() + QStringLiteral(".ogg.partial"),
        QStringLiteral(".old_opus_") + uuid + QStringLiteral("x.ogg.partial"),
        QStringLiteral(".old_opus_") + uuid.chopped(1) + QStringLiteral(".ogg.partial"),
        QStringLiteral("old_opus_") + uuid + QStringLiteral(".ogg.partial"),
        QStringLiteral("take_opus_2.ogg"),
    };
    for (const QString &name : others)
        write(dir.filePath(name), "mine");
    const auto running =
        std::make_unique<PartialOutputFile>(dir.filePath(QStringLiteral("take_opus_") + uuid + QStringLiteral(".ogg")));
    write(running->path(), "OggS");

    PartialOutputFile::removeLeftovers(dir.path());

    QStringList expected = others;
    expected << QFileInfo(running->path()).fileName();
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// Planted under a leftover's name, a FIFO would hold the conversion's start for good, and a link's
// target would be what goes: both stay, and so does what the link points at.
TEST(PartialOutputFile, AFifoOrALinkUnderALeftoversNameStays)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString uuid = QStringLiteral("0F8A6B2C-3D4E-4F50-8A1B-2C3D4E5F6A7B");
    const QString fifo = dir.filePath(QStringLiteral(".fifo_opus_") + uuid + QStringLiteral(".ogg.partial"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString target = outside.filePath(QStringLiteral("kept.ogg"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString link = dir.filePath(QStringLiteral(".link_opus_") + uuid + QStringLiteral(".ogg.partial"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);

    PartialOutputFile::removeLeftovers(dir.path());

    EXPECT_TRUE(QFileInfo(fifo).exists());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
}
