#include "recording/conversion/audiocontainer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendel;

TEST(AudioContainer, TellsTheAudioContainersByTheirFirstBytesAndNothingElse)
{
    struct Case {
        QByteArray head;
        std::optional<QString> container;
    };
    const QList<Case> cases{
        {QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16), QStringLiteral("wav")},
        {QByteArray("RF64\xff\xff\xff\xffWAVE", 12), QStringLiteral("wav")},
        {"caff\x00\x01", QStringLiteral("caf")},
        {QByteArray("FORM\0\0\0\x10" "AIFC", 12), QStringLiteral("aiff")},
        {"OggS\x00\x02", QStringLiteral("ogg")},
        {"fLaC\x00", QStringLiteral("flac")},
        {"ID3\x04\x00", QStringLiteral("mp3")},
        {"\xff\xfb\x90\x00", QStringLiteral("mp3")},
        {QByteArray("\0\0\0\x20" "ftypM4A ", 12), QStringLiteral("mov")},
        {"\x1a\x45\xdf\xa3\x01", QStringLiteral("matroska")},
        // RIFF that is not WAVE, lists that name other files, text, nothing at all.
        {QByteArray("RIFF\x24\0\0\0AVI ", 12), std::nullopt},
        {"ffconcat version 1.0\nfile 'a.wav'\n", std::nullopt},
        {"#EXTM3U\n#EXTINF:1,\nhttp://example.invalid/a\n", std::nullopt},
        {"file '/tmp/fifo'\n", std::nullopt},
        {"\xff\xe0", std::nullopt},
        {"", std::nullopt},
    };
    QTemporaryDir dir;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString path = dir.filePath(QString::number(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cases[i].head);
        file.close();
        EXPECT_EQ(audioContainerOf(path), cases[i].container) << i;
    }
    EXPECT_EQ(audioContainerOf(dir.filePath(QStringLiteral("missing"))), std::nullopt);
}
