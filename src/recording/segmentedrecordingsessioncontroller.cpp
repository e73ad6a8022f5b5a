#include "recording/segmentedrecordingsessioncontroller.h"

#include "core/error.h"
#include "recording/combinedaudiorecorder.h"
#include "recording/segmentedrecordingerror.h"
#include "recording/segmentmerge.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

namespace quendel {

namespace {

// The merge of two or more segments, as one block on the file queue.
QString finalizeRecording(const QStringList &segments, const SegmentedRecordingSessionController::DestinationFactory &makeDestination)
{
    const RecordingDestination destination = makeDestination();
    try {
        mergeSegments(segments, destination.finalPath);
    } catch (...) {
        removeItemIfExists(destination.finalPath);
        throw;
    }
    for (const QString &segment : segments)
        removeItemIfExists(segment);
    return destination.finalPath;
}

} // namespace

SegmentedRecordingSessionController::SegmentedRecordingSessionController(RecorderFactory makeRecorder,
                                                                         DestinationFactory makeDestination,
                                                                         QObject *parent)
    : QObject(parent)
    , m_makeDestination(std::move(makeDestination))
    , m_makeRecorder(std::move(makeRecorder))
{
    if (!m_makeDestination)
        m_makeDestination = [] { return RecordingDestination::make(); };
    if (!m_makeRecorder)
        m_makeRecorder = [](LevelHandler handler) { return std::make_shared<CombinedAudioRecorder>(std::move(handler)); };
}

SegmentedRecordingSessionController::~SegmentedRecordingSessionController() = default;

QCoro::Task<void> SegmentedRecordingSessionController::start()
{
    if (m_activeRecorder)
        co_return;
    if (m_finalizedPath || m_finalization)
        throw SegmentedRecordingError(SegmentedRecordingError::alreadyFinalized);
    const quint64 generation = m_generation;
    const QPointer<SegmentedRecordingSessionController> self(this);
    const std::shared_ptr<AudioSegmentRecording> recorder = m_makeRecorder(m_levelUpdateHandler);
    m_activeRecorder = recorder;

    std::exception_ptr failure;
    try {
        co_await recorder->start();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && self && m_generation == generation)
        co_return;
    if (!failure)
        failure = std::make_exception_ptr(CancellationError());
    if (self && m_activeRecorder == recorder)
        m_activeRecorder.reset();
    // Whichever of this stop and a discard's gets the segment's file deletes it.
    const std::optional<QString> segment = co_await recorder->stop();
    if (segment && self) {
        const QFuture<void> removal = removeFiles(QStringList{*segment});
        co_await removal;
    } else if (segment) {
        removeItemIfExists(*segment);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> SegmentedRecordingSessionController::pause()
{
    if (!m_activeRecorder)
        throw SegmentedRecordingError(SegmentedRecordingError::notRecording);
    const quint64 generation = m_generation;
    const QPointer<SegmentedRecordingSessionController> self(this);
    const std::shared_ptr<AudioSegmentRecording> recorder = m_activeRecorder;
    const std::optional<QString> segment = co_await recorder->stop();
    if (self && m_generation == generation) {
        m_activeRecorder.reset();
        if (!segment)
            throw SegmentedRecordingError(SegmentedRecordingError::segmentFinalizationFailed);
        m_pausedSegmentPaths.append(*segment);
        co_return;
    }
    if (segment && self) {
        const QFuture<void> removal = removeFiles(QStringList{*segment});
        co_await removal;
    } else if (segment) {
        removeItemIfExists(*segment);
    }
    throw CancellationError();
}

QCoro::Task<QString> SegmentedRecordingSessionController::finalize()
{
    if (m_finalizedPath)
        co_return *m_finalizedPath;
    const quint64 generation = m_generation;
    const QPointer<SegmentedRecordingSessionController> self(this);
    const auto current = [&] { return self && m_generation == generation; };

    if (m_finalization) {
        const QFuture<QString> running = *m_finalization;
        const QString path = co_await running;
        if (!current())
            throw CancellationError();
        co_return path;
    }
    if (m_activeRecorder) {
        co_await pause();
        if (!current())
            throw CancellationError();
    }
    if (m_pausedSegmentPaths.isEmpty())
        throw SegmentedRecordingError(SegmentedRecordingError::noAudioSegments);
    if (m_pausedSegmentPaths.size() == 1) {
        m_finalizedPath = m_pausedSegmentPaths.first();
        co_return *m_finalizedPath;
    }

    const QStringList segments = m_pausedSegmentPaths;
    const DestinationFactory makeDestination = m_makeDestination;
    const QFuture<QString> merge = m_fileQueue.submit([segments, makeDestination] {
        return finalizeRecording(segments, makeDestination);
    });
    m_finalization = merge;
    QString path;
    try {
        path = co_await merge;
    } catch (...) {
        if (current())
            m_finalization.reset();
        throw;
    }
    if (!current())
        throw CancellationError(); // the discard deletes the merged file
    m_pausedSegmentPaths = QStringList{path};
    m_finalizedPath = path;
    m_finalization.reset();
    co_return path;
}

QCoro::Task<void> SegmentedRecordingSessionController::discard()
{
    ++m_generation;
    const QPointer<SegmentedRecordingSessionController> self(this);
    const std::shared_ptr<AudioSegmentRecording> recorder = std::exchange(m_activeRecorder, nullptr);
    QStringList files = std::exchange(m_pausedSegmentPaths, {});
    if (m_finalizedPath)
        files.append(*std::exchange(m_finalizedPath, std::nullopt));
    const std::optional<QFuture<QString>> finalization = std::exchange(m_finalization, std::nullopt);

    if (recorder) {
        const std::optional<QString> segment = co_await recorder->stop();
        if (segment)
            files.append(*segment);
    }
    if (finalization) {
        try {
            const QFuture<QString> running = *finalization;
            files.append(co_await running);
        } catch (...) {
        }
    }
    if (self) {
        const QFuture<void> removal = removeFiles(files);
        co_await removal;
    } else {
        for (const QString &file : files)
            removeItemIfExists(file);
    }
}

QFuture<void> SegmentedRecordingSessionController::removeFiles(const QStringList &paths)
{
    return m_fileQueue.submit([paths] {
        for (const QString &path : paths)
            removeItemIfExists(path);
    });
}

} // namespace quendel
