// Files of a folder someone else may write to: only a plain file opens, and nothing is written
// through a link or waited on.

#include "core/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quendel;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(RegularFile, OnlyAPlainFileOpensAndNoLinkIsWrittenThrough)
{
    QTemporaryDir folder;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("target"));
    const auto at = [&](const char *name) { return folder.filePath(QString::fromLatin1(name)); };
    const auto encoded = [](const QString &path) { return QFile::encodeName(path); };
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        bool plain;
    };
    const Case cases[] = {
        {"a plain file", [&](const QString &path) { write(path, "mine"); }, true},
        {"a link to a file", [&](const QString &path) { ASSERT_EQ(::symlink(encoded(target), encoded(path)), 0); }, false},
        {"a hard link to a file", [&](const QString &path) { ASSERT_EQ(::link(encoded(target), encoded(path)), 0); }, false},
        {"a FIFO", [&](const QString &path) { ASSERT_EQ(::mkfifo(encoded(path), 0600), 0); }, false},
        {"a folder", [&](const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); }, false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        write(target, "theirs");
        const QString path = at(row.name);
        row.make(path);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_EQ(RegularFile::isPlain(path), row.plain);
        for (const auto access : {RegularFile::Access::Read, RegularFile::Access::ReadWrite, RegularFile::Access::Replace})
            EXPECT_EQ(RegularFile::open(path, access).isOpen(), row.plain);
        EXPECT_FALSE(RegularFile::open(path, RegularFile::Access::CreateNew).isOpen()) << "something is there";
        EXPECT_EQ(contents(target), QByteArray("theirs")) << "written through";
    }
    EXPECT_TRUE(contents(at("a plain file")).isEmpty()) << "Replace leaves the plain file empty";
}

TEST(RegularFile, ReplaceAndCreateNewMakeAFileOfTheOwnerAlone)
{
    QTemporaryDir folder;
    for (const auto access : {RegularFile::Access::Replace, RegularFile::Access::CreateNew}) {
        const QString path = folder.filePath(QStringLiteral("new%1").arg(int(access)));
        EXPECT_FALSE(RegularFile::open(path, RegularFile::Access::Read).isOpen());
        RegularFile file = RegularFile::open(path, access);
        ASSERT_TRUE(file.isOpen());
        struct stat status {};
        ASSERT_EQ(::fstat(file.descriptor(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        const QDateTime when = QDateTime::currentDateTime().addSecs(-3600);
        EXPECT_TRUE(file.setModificationTime(when));
        EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), when.toSecsSinceEpoch());
    }
}

// Someone with write access to the folder keeps putting a hard link to an outside file at the
// name and renaming another file over it, so that the outside file's link count falls to one
// between the open and any look at the opened file. Replace must never empty the outside file.
TEST(RegularFile, ReplaceNeverEmptiesAFileSwappedAwayAfterTheOpen)
{
    QTemporaryDir folder;
    QTemporaryDir outside;
    const QByteArray target = QFile::encodeName(outside.filePath(QStringLiteral("target")));
    const QByteArray name = QFile::encodeName(folder.filePath(QStringLiteral("name")));
    const QByteArray staged = QFile::encodeName(folder.filePath(QStringLiteral("staged")));
    const QByteArray decoy = QFile::encodeName(folder.filePath(QStringLiteral("decoy")));
    write(QFile::decodeName(target), "theirs");
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        while (!done.load()) {
            ::link(target.constData(), staged.constData());
            ::rename(staged.constData(), name.constData());
            QFile decoyFile(QFile::decodeName(decoy));
            if (decoyFile.open(QIODevice::WriteOnly))
                decoyFile.close();
            ::rename(decoy.constData(), name.constData());
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < deadline && contents(QFile::decodeName(target)) == "theirs") {
        RegularFile::open(QFile::decodeName(name), RegularFile::Access::Replace);
        ++rounds;
    }
    done = true;
    swapper.join();
    EXPECT_EQ(contents(QFile::decodeName(target)), QByteArray("theirs")) << "emptied after " << rounds << " rounds";
}

} // namespace
