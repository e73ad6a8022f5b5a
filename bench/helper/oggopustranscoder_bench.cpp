// Converting a recording: the application's whole conversion step against ffmpeg run alone on the same
// file with the same arguments, in turns, wall time and CPU time (ffmpeg's included) side by side. The
// step runs that same ffmpeg, so it can only cost ffmpeg alone plus its own overhead: the goal is a
// median ratio of at most 1.03. A single-threaded encode on a shared machine varies from round to
// round, so the default is many rounds and the spread of the single rounds is printed beside the
// medians. Each side's checksum is the size of the Ogg/Opus file it made.
//
// Usage: conversion_bench [minutes, default 10] [rounds, default 9]

#include "../inturns.h"
#include "recording/conversion/audioconversionsettings.h"
#include "recording/conversion/ffmpegarguments.h"
#include "recording/conversion/oggopustranscoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QCoro::Task<QString> convertOnce(QString source, QString root)
{
    QCoro::Task<QString> conversion = quendel::OggOpusTranscoder::transcode(source, root);
    co_return co_await std::move(conversion);
}

// The size of the file at `path`, which is then removed; -1 when there is none.
qint64 sizeOfAndRemove(const QString &path)
{
    const qint64 size = QFileInfo::exists(path) ? QFileInfo(path).size() : -1;
    QFile::remove(path);
    return size;
}

qint64 wholeConversionStep(const QString &recordingPath)
{
    const QString root = QFileInfo(recordingPath).absolutePath();
    return sizeOfAndRemove(QCoro::waitFor(convertOnce(recordingPath, root)));
}

qint64 ffmpegAlone(const QString &recordingPath)
{
    const QString output = QFileInfo(recordingPath).absolutePath() + QStringLiteral("/alone.ogg");
    const QStringList arguments = quendel::ffmpegArguments(recordingPath, QStringLiteral("wav"), output,
                                                           quendel::AudioConversionSettings::transcodeDefaults(),
                                                           quendel::FfmpegProgressLines::Off);
    QProcess ffmpeg;
    ffmpeg.setStandardOutputFile(QProcess::nullDevice());
    // Without input, as the application runs it: ffmpeg left with an open standard input looks at it
    // for key presses all through the encode.
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments, QIODevice::ReadOnly);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
        return -1;
    return sizeOfAndRemove(output);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;

    // A mono 48 kHz recording, as the recorder writes it, inside the storage root.
    const QString root = home.filePath(QStringLiteral("Quendel Recordings"));
    QDir().mkpath(root);
    const QString recordingPath = root + QStringLiteral("/meeting.wav");
    QProcess make;
    make.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(minutes * 60),
                QStringLiteral("-c:a"), QStringLiteral("pcm_f32le"), recordingPath});
    if (!make.waitForFinished(-1) || make.exitCode() != 0) {
        std::fprintf(stderr, "could not write the recording\n");
        return 1;
    }

    return quendel::bench::compareInTurns(
        "Converting a " + std::to_string(minutes) + "-minute recording to Ogg/Opus",
        {
            {"conversion step", [&] { return wholeConversionStep(recordingPath); }},
            {"ffmpeg alone", [&] { return ffmpegAlone(recordingPath); }, 1.03, 1.03},
        },
        rounds, quendel::bench::Cpu::compared);
}
