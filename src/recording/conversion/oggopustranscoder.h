#pragma once

#include "core/cancellationtoken.h"
#include "recording/conversion/audioconversionprogressupdate.h"
#include "recording/conversion/audioconversionsettings.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace quendel {

/// Converts a finished recording to a mono Ogg/Opus file by running ffmpeg as a child process of
/// the application, one process per call. Holds no state but the process-wide ffmpeg override.
class OggOpusTranscoder {
public:
    using ProgressHandler = std::function<void(const AudioConversionProgressUpdate &)>;

    /// Which file ffmpeg reads, and whether it is a staging copy to delete afterwards.
    struct PreparedSource {
        QString path;
        bool shouldCleanup = false;
    };

    /// Converts `sourcePath` (main thread) and returns the new .ogg file, which then belongs to the
    /// caller. A source outside `storageRoot` is first copied to its "Conversion Staging" folder.
    /// `onProgress` receives (0, 0) before ffmpeg starts and 1.0 after success, on the main thread,
    /// and the last update arrives before this returns. Throws `OggOpusTranscodeError`; a cancelled
    /// `token` ends ffmpeg with SIGTERM, deletes the partial output and throws the cancelled case.
    static QCoro::Task<QString> transcode(QString sourcePath, QString storageRoot, ProgressHandler onProgress = {},
                                          CancellationToken token = {});

    /// An ffmpeg executable tried before any other; unset by default.
    static QString ffmpegBinaryPath();
    static void setFfmpegBinaryPath(const QString &path);

    static PreparedSource prepareSource(const QString &sourcePath, const QString &storageRoot);
    /// The override, "ffmpeg" beside the application's executable, then the folders of PATH.
    static QString locateFfmpeg();
    /// "<name>_opus_<UUID>.ogg" beside `inputPath`.
    static QString outputPath(const QString &inputPath);

private:
    static QCoro::Task<QString> transcodeLocally(QString inputPath, ProgressHandler onProgress,
                                                 CancellationToken token);
    static void deliverProgress(const AudioConversionProgressUpdate &update, const ProgressHandler &onProgress);
};

} // namespace quendel
