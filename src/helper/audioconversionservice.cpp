/*
 * Runs ffmpeg conversions for one bus caller, with one process per job id. A start request passes
 * its checks in order, then gets a partial output file, a start message and an entry in the job
 * map, and only then is its process launched. The process signals come back with nothing but the
 * job id, so the handlers look the entry up again and return quietly when it is gone. When a
 * process ends, its entry is removed first and the request answered afterwards. Cancelling only
 * marks the job and asks the process to stop; the answer still comes from the end handling.
 */
#include "helper/audioconversionservice.h"

#include "helper/helperlog.h"
#include "helper/mediaduration.h"
#include "recording/conversion/audiocontainer.h"
#include "recording/conversion/audioconversionsettings.h"
#include "recording/conversion/conversionprotocol.h"
#include "recording/conversion/ffmpegarguments.h"
#include "recording/conversion/ffmpeglocator.h"
#include "recording/conversion/partialoutputfile.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quendel {

namespace {

const QString category = QStringLiteral("conversion");

// The form of a job id used in logs and file names: upper case, no braces. Progress messages carry
// the lower-case form of QUuid instead, so the two do not match as plain text.
QString jobText(const QUuid &jobID)
{
    return jobID.toString(QUuid::WithoutBraces).toUpper();
}

void logConversion(const QString &message, HelperLogLevel level)
{
    helperLog(message, level, category);
}

} // namespace

AudioConversionService::AudioConversionService(QDBusConnection bus, QString caller, bool allowFfmpegOverride,
                                               QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_caller(std::move(caller))
    , m_allowFfmpegOverride(allowFfmpegOverride)
{
}

AudioConversionService::~AudioConversionService() = default;

// Refuses a job or launches it. A refusal answers the request itself and returns; once the job is
// in the map, answering is left to handleEnd. The reply was delayed by the caller of this method,
// so a new exit path must do one or the other, or the requester waits until its call times out.
void AudioConversionService::start(const QDBusMessage &request, const QUuid &jobID, const QString &sourcePath,
                                   const QString &format, const QVariantMap &settings, const QString &ffmpegPath)
{
    const QString job = jobText(jobID);
    logConversion(QStringLiteral("Start conversion ") + job + QStringLiteral(" requested: ")
                      + QFileInfo(sourcePath).fileName() + QLatin1Char('.'),
                  HelperLogLevel::Info);

    // One job per id, so every process's output and end belong to exactly one request.
    if (m_jobs.count(jobID)) {
        // Refused with a standard D-Bus error. The running job keeps its entry and the request
        // stored in it, so its own answer still arrives.
        m_bus.send(request.createErrorReply(QDBusError::InvalidArgs,
                                            QStringLiteral("Job ") + job + QStringLiteral(" is already running.")));
        return;
    }
    // Only regular files: a folder, device or pipe is no recording and could make ffmpeg hang.
    const QFileInfo source(sourcePath);
    // A relative path would be resolved against the helper's working directory, which the
    // requester does not know. isFile() is also false for a missing file, and follows links, so a
    // link to a regular file passes.
    if (!QDir::isAbsolutePath(sourcePath) || !source.isFile()) {
        logConversion(QStringLiteral("Invalid source URL for ") + job + QLatin1Char('.'), HelperLogLevel::Error);
        replyError(request, AudioConversionServiceError::withCode(AudioConversionServiceError::InvalidSource));
        return;
    }
    // A playlist or concat list would make ffmpeg open other files: only audio containers are read.
    const std::optional<QString> container = audioContainerOf(sourcePath);
    if (!container) {
        logConversion(QStringLiteral("Source for ") + job + QStringLiteral(" is not an audio file."),
                      HelperLogLevel::Error);
        replyError(request, AudioConversionServiceError::withCode(AudioConversionServiceError::InvalidSource));
        return;
    }
    if (format != ConversionProtocol::oggOpusFormat) {
        logConversion(QStringLiteral("Unsupported format ") + format + QStringLiteral(" for ") + job + QLatin1Char('.'),
                      HelperLogLevel::Error);
        replyError(request, AudioConversionServiceError::withCode(AudioConversionServiceError::UnsupportedFormat));
        return;
    }
    // A path that may not be used is no reason to refuse: the job goes on with the ffmpeg found by
    // the normal search.
    if (!ffmpegPath.isEmpty() && !m_allowFfmpegOverride)
        logConversion(QStringLiteral("Ignoring the ffmpeg path given for ") + job + QLatin1Char('.'),
                      HelperLogLevel::Warning);
    const QString ffmpeg = locateFfmpeg(ffmpegPath);
    if (ffmpeg.isEmpty()) {
        logConversion(QStringLiteral("ffmpeg not found for ") + job + QLatin1Char('.'), HelperLogLevel::Error);
        replyError(request, AudioConversionServiceError::withCode(AudioConversionServiceError::FfmpegNotFound));
        return;
    }
    logConversion(QStringLiteral("Using ffmpeg at ") + ffmpeg + QLatin1Char('.'), HelperLogLevel::Debug);

    // Resolves "." and ".." and doubled slashes by text alone: "/rec/x/..//a.wav" becomes
    // "/rec/a.wav". The output is placed in the folder of this path.
    const QString input = QDir::cleanPath(sourcePath);
    const QString output = outputPath(input);
    PartialOutputFile::removeLeftovers(QFileInfo(output).absolutePath());
    auto partial = std::make_unique<PartialOutputFile>(output);
    logConversion(QStringLiteral("Output path for ") + job + QStringLiteral(": ") + output + QLatin1Char('.'),
                  HelperLogLevel::Debug);
    // An unknown length does not stop the job. The requester is told 0, while the parser gets the
    // empty optional and can tell "unknown" from a real length. The start message goes out before
    // the launch, so it precedes any update.
    const std::optional<double> totalDuration = mediaDuration(input);
    sendProgress(ConversionProtocol::didStartMethod, {jobID.toString(QUuid::WithoutBraces), totalDuration.value_or(0)});

    auto *process = new FfmpegProcess(this);
    // Read now, because `partial` is moved into the job on the next statement and is null
    // afterwards.
    const QString written = partial->path();
    // The entry must exist before the process starts: the handlers find their job through the map,
    // and an end reported for an unregistered job would be dropped and the request never answered.
    // The two flags left out of the initialiser start as false.
    m_jobs.emplace(jobID, std::unique_ptr<ActiveJob>(new ActiveJob{jobID, process, std::move(partial), request,
                                                                   FfmpegProgressParser(totalDuration)}));
    // The handlers capture the id and not a pointer to the job, since the entry can be erased
    // before the process object is deleted.
    connect(process, &FfmpegProcess::standardErrorReceived, this,
            [this, jobID](const QByteArray &bytes) { handleStandardError(jobID, bytes); });
    connect(process, &FfmpegProcess::ended, this, [this, jobID](const FfmpegExit &exit) { handleEnd(jobID, exit); });
    connect(process, &FfmpegProcess::started, this, [job] {
        logConversion(QStringLiteral("ffmpeg launched for ") + job + QLatin1Char('.'), HelperLogLevel::Info);
    });
    connect(process, &FfmpegProcess::forceKilling, this, [job] {
        logConversion(QStringLiteral("Force killing ffmpeg for ") + job + QLatin1Char('.'), HelperLogLevel::Warning);
    });
    // Progress is requested on standard error, the same stream that carries ffmpeg's messages;
    // handleStandardError feeds all of it to the job's parser, which yields both the samples and
    // the error text.
    process->start(ffmpeg, ffmpegArguments(input, *container, written, AudioConversionSettings::fromMap(settings),
                                           FfmpegProgressLines::OnStandardError));
}

// Collects candidates in order of preference, so the order of the lines below decides which ffmpeg
// runs. An empty result means that none was found, which start() reports as an error.
QString AudioConversionService::locateFfmpeg(const QString &ffmpegPath) const
{
    QStringList candidates;
    // Without the permission the requested path does not even become a candidate.
    if (m_allowFfmpegOverride)
        candidates << ffmpegPath;
    candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ffmpeg"));
    candidates += FfmpegLocator::searchPathCandidates(qEnvironmentVariable("PATH"), FfmpegLocator::wellKnownFolders());
    return FfmpegLocator::firstExecutable(candidates);
}

// Puts the result beside its source, with a fresh UUID so that repeated conversions of one
// recording do not collide. completeBaseName() drops only the last suffix: "/rec/talk.v2.wav"
// gives "/rec/talk.v2_opus_<UUID>.ogg".
QString AudioConversionService::outputPath(const QString &sourcePath)
{
    const QFileInfo source(sourcePath);
    return source.absoluteDir().filePath(source.completeBaseName() + QStringLiteral("_opus_") + jobText(QUuid::createUuid())
                                         + QStringLiteral(".ogg"));
}

// One chunk can yield several samples or none, and one update is sent for each. The same parser
// sees the job's chunks in turn, so it must live as long as the job.
void AudioConversionService::handleStandardError(const QUuid &jobID, const QByteArray &bytes)
{
    const auto found = m_jobs.find(jobID);
    if (found == m_jobs.end())
        return;
    const QString job = jobID.toString(QUuid::WithoutBraces);
    for (const FfmpegProgressParser::Sample &sample : found->second->parser.consume(bytes))
        sendProgress(ConversionProtocol::didUpdateMethod, {job, sample.fraction, sample.timeSeconds});
}

void AudioConversionService::handleEnd(const QUuid &jobID, const FfmpegExit &exit)
{
    const auto found = m_jobs.find(jobID);
    if (found == m_jobs.end())
        return;
    ActiveJob &job = *found->second;
    // Nothing ran, so there is no status to interpret. The request is copied first because
    // finishJob destroys the job that holds it; the unused partial output goes with the job.
    if (!exit.launched) {
        const QDBusMessage request = job.request;
        finishJob(jobID);
        logConversion(QStringLiteral("Failed to launch ffmpeg for ") + jobText(jobID) + QStringLiteral(": ")
                          + exit.launchError,
                      HelperLogLevel::Error);
        replyError(request, AudioConversionServiceError::withCode(
                                AudioConversionServiceError::LaunchFailed,
                                {{ConversionProtocol::underlyingErrorKey, exit.launchError}}));
        return;
    }
    handleTermination(job, exit);
}

// Settles a job whose process did run: takes what it needs out of the job, removes the job, then
// reports one of four outcomes: cancelled, failed, output missing or finished.
void AudioConversionService::handleTermination(ActiveJob &job, const FfmpegExit &exit)
{
    if (job.didReply)
        return;
    job.didReply = true;
    // Ends the parser's input before its error text is read below.
    job.parser.finish();
    // From here to finishJob everything needed later is copied or moved out, because erasing the
    // entry leaves `job` dangling. The output is moved so that it survives the entry and can still
    // be committed.
    const QUuid jobID = job.jobID;
    const QString id = jobID.toString(QUuid::WithoutBraces);
    const QString text = jobText(jobID);
    std::unique_ptr<PartialOutputFile> output = std::move(job.output);
    const QDBusMessage request = job.request;
    const bool cancelled = job.isCancelled;
    const QString errorOutput = job.parser.errorOutput();
    const int status = exit.status;
    // This can emit becameIdle before the answer is sent. The rest of the method still needs this
    // object, so a slot on that signal may only delete it with deleteLater().
    finishJob(jobID);

    // What ffmpeg wrote gets the final name only after a clean end; otherwise it is removed.
    if (cancelled || status != 0)
        output.reset();
    // Tested before the status, because a process stopped on request usually ends with a signal or
    // a non-zero status and would look like a failure. A job that was cancelled but still ended
    // with 0 also counts as cancelled, and its output is dropped.
    if (cancelled) {
        logConversion(QStringLiteral("Conversion cancelled for ") + text + QLatin1Char('.'), HelperLogLevel::Warning);
        sendProgress(ConversionProtocol::wasCancelledMethod, {id});
        replyError(request, AudioConversionServiceError::withCode(AudioConversionServiceError::Cancelled));
    } else if (status != 0) {
        // `status` holds either an exit code or a signal number, depending on `signalled`: 1 is
        // logged as "with status 1", but 9 with the flag set as "ended by signal 9".
        logConversion(QStringLiteral("ffmpeg failed for ") + text
                          + (exit.signalled ? QStringLiteral(": ended by signal ") : QStringLiteral(" with status "))
                          + QString::number(status) + QLatin1Char('.'),
                      HelperLogLevel::Error);
        const AudioConversionServiceError error = exit.signalled
            ? AudioConversionServiceError::ffmpegStopped(status, errorOutput)
            : AudioConversionServiceError::ffmpegFailed(status, errorOutput);
        sendProgress(ConversionProtocol::didFailMethod,
                     {id, error.code(), error.description(), QVariant::fromValue(error.userInfo())});
        replyError(request, error);
    } else if (!output->commit()) {
        // Status 0 alone is not enough: the requester gets a path only when the partial file could
        // also be put in place.
        logConversion(QStringLiteral("Output missing for ") + text + QLatin1Char('.'), HelperLogLevel::Error);
        replyError(request, AudioConversionServiceError::withCode(AudioConversionServiceError::OutputMissing));
    } else {
        logConversion(QStringLiteral("Conversion finished for ") + text + QLatin1Char('.'), HelperLogLevel::Info);
        sendProgress(ConversionProtocol::didFinishMethod, {id});
        reply(request, output->finalPath());
    }
}

// Drops a job and announces when none is left. References into the job are invalid afterwards.
void AudioConversionService::finishJob(const QUuid &jobID)
{
    const auto found = m_jobs.find(jobID);
    if (found == m_jobs.end())
        return;
    // The process may be the sender of the signal being handled.
    found->second->process->deleteLater();
    m_jobs.erase(found);
    if (m_jobs.empty())
        Q_EMIT becameIdle();
}

// Asks a job to stop without answering its request. An unknown id or a second cancel does nothing.
void AudioConversionService::cancelJob(const QUuid &jobID)
{
    const auto found = m_jobs.find(jobID);
    if (found == m_jobs.end() || found->second->isCancelled)
        return;
    ActiveJob &job = *found->second;
    // Set before terminate(), so that the end handling sees the mark however soon the process
    // ends.
    job.isCancelled = true;
    // A process that already ended is reported as cancelled by its pending termination handling.
    if (job.process->isRunning()) {
        logConversion(QStringLiteral("Terminating ffmpeg for ") + jobText(jobID) + QLatin1Char('.'),
                      HelperLogLevel::Warning);
        job.process->terminate();
    }
}

void AudioConversionService::cancelAll()
{
    // The ids are copied first, because a job that ends erases its map entry, which must not
    // happen under a loop over the map.
    QList<QUuid> snapshot;
    for (const auto &entry : m_jobs)
        snapshot << entry.first;
    if (snapshot.isEmpty())
        return;
    logConversion(QStringLiteral("Cancelling ") + QString::number(snapshot.size()) + QStringLiteral(" active job(s)."),
                  HelperLogLevel::Warning);
    for (const QUuid &jobID : std::as_const(snapshot))
        cancelJob(jobID);
}

void AudioConversionService::sendProgress(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_caller, ConversionProtocol::progressPath,
                                                       ConversionProtocol::progressInterface, method);
    call.setArguments(arguments);
    // Sent without waiting; a message the caller cannot take is only logged.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // The watcher deletes itself once the call has finished. Until then this service owns it, so a
    // call still pending when the service goes away leaves nothing behind.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher] {
        if (watcher->isError())
            helperLog(QStringLiteral("Progress proxy error: ") + watcher->error().message(), HelperLogLevel::Error,
                      QStringLiteral("xpc"));
        watcher->deleteLater();
    });
}

void AudioConversionService::reply(const QDBusMessage &request, const QString &outputPath)
{
    m_bus.send(request.createReply(outputPath));
}

// Sends all of the service's own errors under one D-Bus error name; the requester tells them apart
// by the code in the arguments.
void AudioConversionService::replyError(const QDBusMessage &request, const AudioConversionServiceError &error)
{
    QDBusMessage reply = request.createErrorReply(ConversionProtocol::errorName, error.description());
    // The bus message puts the description first by itself: (description, code, user info).
    reply.setArguments({error.code(), QVariant::fromValue(error.userInfo())});
    m_bus.send(reply);
}

} // namespace quendel
