#include "recording/conversion/conversionfixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace quendel::test {

QString writeScript(const QString &folder, const QString &name, const QByteArray &body)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString writeWaveHeader(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // RIFF size 36, "fmt " chunk: PCM, mono, 48000 Hz, 96000 bytes/s, block 2, 16 bits; empty "data".
    file.write(QByteArray("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\xbb\0\0\0\x77\x01\0\x02\0\x10\0data\0\0\0\0",
                          44));
    return path;
}

void writeTone(const QString &path, double seconds, const QString &codec)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + QString::number(seconds),
                  QStringLiteral("-c:a"), codec, path});
    ASSERT_TRUE(ffmpeg.waitForFinished(120'000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().constData();
}

QJsonObject probeAudio(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                                              QStringLiteral("-show_format"), QStringLiteral("-of"),
                                              QStringLiteral("json"), path});
    if (!ffprobe.waitForFinished(30'000) || ffprobe.exitCode() != 0)
        return {};
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    QJsonObject stream = root.value(QStringLiteral("streams")).toArray().first().toObject();
    stream.insert(QStringLiteral("format_name"),
                  root.value(QStringLiteral("format")).toObject().value(QStringLiteral("format_name")));
    return stream;
}

} // namespace quendel::test
