#include "recording/combinedaudiorecorder.h"

#include "core/applog.h"
#include "core/error.h"
#include "recording/offlinealignmixer.h"
#include "recording/recordingerror.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <algorithm>

namespace quendel {

namespace {

const QString category = QStringLiteral("recording");

QString trackStats(const TrackInfo &track)
{
    return QString::number(track.totalFrames) + QStringLiteral(" frames, ") + QString::number(track.format.channels)
        + QStringLiteral("ch @ ") + QString::number(qint64(track.format.sampleRate)) + QStringLiteral(" Hz");
}

} // namespace

CombinedAudioRecorder::CombinedAudioRecorder(LevelHandler levelUpdateHandler, Options options)
    : m_options(std::move(options))
    , m_levels(std::make_shared<CombinedInputLevel>(std::move(levelUpdateHandler)))
{
    if (!m_options.mixer)
        m_options.mixer = &OfflineAlignMixer::mix;
}

CombinedAudioRecorder::~CombinedAudioRecorder()
{
    // The owner stops a recording before letting go of the recorder; should it not, the captures
    // still end on their own thread (their files stay where they are).
    m_captureQueue.submit([this] {
        m_systemCapture.reset();
        m_micCapture.reset();
    }).waitForFinished();
}

QCoro::Task<QString> CombinedAudioRecorder::start(CancellationToken token)
{
    token.throwIfCancelled();
    const QString path = co_await m_captureQueue.submit([this] { return startCapture(); });
    if (token.isCancelled()) {
        co_await m_captureQueue.submit([this] { stopCapture(false); });
        throw CancellationError();
    }
    co_return path;
}

QCoro::Task<std::optional<QString>> CombinedAudioRecorder::stop()
{
    co_return co_await m_captureQueue.submit([this] { return stopCapture(true); });
}

QString CombinedAudioRecorder::startCapture()
{
    if (m_isRecording) {
        if (!m_session)
            throw RecordingError(RecordingError::fileCreationFailed);
        log(QStringLiteral("Recording already in progress; returning existing destination ")
                + QFileInfo(m_session->destination.finalPath).fileName() + QLatin1Char('.'),
            AppLogLevel::Warning, category);
        return m_session->destination.finalPath;
    }
    log(QStringLiteral("CombinedAudioRecorder starting."), AppLogLevel::Debug, category);
    m_session = RecordingSession::make();
    m_isRecording = true;
    m_levels->reset();

    const std::weak_ptr<CombinedInputLevel> levels = m_levels;
    try {
        auto system = std::make_unique<SystemAudioCapture>(
            m_session->systemTrackPath,
            [levels](float level) {
                if (const auto strong = levels.lock())
                    strong->report(std::nullopt, level);
            },
            m_options.systemSource);
        system->start();
        m_systemCapture = std::move(system);

        auto microphone = std::make_unique<MicrophoneCapture>(
            m_session->micTrackPath,
            [levels](float level) {
                if (const auto strong = levels.lock())
                    strong->report(level, std::nullopt);
            },
            m_options.microphoneSource);
        microphone->start();
        m_micCapture = std::move(microphone);
    } catch (const std::exception &error) {
        stopCapture(false);
        log(QStringLiteral("Failed to start capture: ") + errorText(error) + QLatin1Char('.'), AppLogLevel::Error,
            category);
        throw;
    }
    return m_session->destination.finalPath;
}

std::optional<QString> CombinedAudioRecorder::stopCapture(bool finalize)
{
    m_isRecording = false;
    std::optional<TrackInfo> system;
    if (m_systemCapture) {
        system = m_systemCapture->stop();
        m_systemCapture.reset();
    }
    std::optional<TrackInfo> microphone;
    if (m_micCapture) {
        microphone = m_micCapture->stop();
        m_micCapture.reset();
    }
    m_levels->publishSilence();
    if (!m_session)
        return std::nullopt;
    const RecordingSession session = *m_session;
    m_session.reset();

    if (!finalize) {
        removeItemIfExists(session.destination.tempPath);
        removeItemIfExists(session.systemTrackPath);
        removeItemIfExists(session.micTrackPath);
        return std::nullopt;
    }
    return finishSession(session, system, microphone);
}

std::optional<QString> CombinedAudioRecorder::finishSession(const RecordingSession &session,
                                                            const std::optional<TrackInfo> &system,
                                                            const std::optional<TrackInfo> &microphone)
{
    if (!system && !microphone) {
        removeItemIfExists(session.systemTrackPath);
        removeItemIfExists(session.micTrackPath);
        return std::nullopt;
    }
    // A track that cannot be read back is no reason to lose the other one: the mixer then mixes
    // the good track alone.
    log(QStringLiteral("Track stats - system: ") + (system ? trackStats(*system) : QStringLiteral("missing"))
            + QStringLiteral("; mic: ") + (microphone ? trackStats(*microphone) : QStringLiteral("missing"))
            + QLatin1Char('.'),
        AppLogLevel::Info, category);
    if ((system && system->didOverflow) || (microphone && microphone->didOverflow))
        log(QStringLiteral("Audio ring buffer overflow detected while recording."), AppLogLevel::Warning, category);
    for (const auto *track : {&system, &microphone}) {
        if (*track && (*track)->didFailWrite)
            log(QStringLiteral("Writing the track file ") + QFileInfo((*track)->filePath).fileName()
                    + QStringLiteral(" failed while recording; ") + QString::number((*track)->framesLostToWriteFailures)
                    + QStringLiteral(" frames were replaced by silence."),
                AppLogLevel::Warning, category);
    }
    log(QStringLiteral("Mixing system and microphone tracks offline."), AppLogLevel::Info, category);
    const QString output = session.destination.tempPath;
    try {
        m_options.mixer(system, microphone, output);
    } catch (const std::exception &error) {
        removeItemIfExists(output);
        log(QStringLiteral("Offline mix failed: ") + errorText(error) + QLatin1Char('.'), AppLogLevel::Error, category);
        return std::nullopt;
    }
    log(QStringLiteral("Offline mix complete: ") + QFileInfo(output).fileName() + QLatin1Char('.'), AppLogLevel::Info,
        category);
    removeItemIfExists(session.systemTrackPath);
    removeItemIfExists(session.micTrackPath);
    try {
        return moveRecordingToFinalURL(session.destination);
    } catch (const std::exception &) {
        return output;
    }
}

} // namespace quendel
