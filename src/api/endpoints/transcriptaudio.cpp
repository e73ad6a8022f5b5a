/*
 * Checks whether a transcript's audio exists and downloads it into a private cache folder. Both
 * paths fix the address, workspace and sign-in session in an AudioTarget and pass it to
 * fetchAudio, which sends a HEAD when it has no file and otherwise a GET streamed into the file.
 * fetchAudio repeats a 401 once after a token refresh and leaves the final status to its caller. A
 * download opens its file before the request and commits it only after a 2xx status, so a failed
 * one leaves no finished file behind.
 */
#include "api/endpoints/transcriptaudio.h"

#include "api/apiclient.h"
#include "api/apierror.h"
#include "api/apiurl.h"
#include "api/endpoints/filewriteerror.h"
#include "api/replystatus.h"
#include "api/tokenwait.h"
#include "core/applog.h"
#include "core/error.h"
#include "core/replysizelimit.h"
#include "core/transfererror.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <memory>

namespace quendel {

namespace {

const QString apiCategory = QStringLiteral("api");

struct AudioReply {
    int statusCode = 0;
    /// The first bytes of a failure's body.
    QByteArray body;
    // Counts what arrived, including the bytes of a failure's body that were not kept.
    qint64 bytes = 0;
    QString summary;
};

struct AudioTarget {
    QUrl url;
    QString trimmedID;
    /// The team workspace the request speaks for, taken once before the first attempt.
    std::optional<QString> workspace;
    /// The sign-in session the call started in; a change ends the call as abandoned.
    std::optional<QUuid> session;
    /// Cancelling it abandons the call and aborts its transfer.
    std::optional<CancellationToken> cancellation;
    qint64 maxBytes = maxTranscriptAudioBytes;
};

// Copies everything the call needs, the token included, so that nothing in the target refers to
// the caller's variables once a coroutine suspends. The size limit is left to its member default,
// which downloadAudioFile then overrides.
AudioTarget audioTarget(const APIClient &client, const QUrl &url, const QString &fileID,
                        const std::optional<CancellationToken> &cancellation)
{
    const WorkspaceContextProviding *context = client.workspaceContext();
    return {url, fileID.trimmed(), context ? context->organizationWorkspaceUUID() : std::nullopt,
            workspaceSessionOf(context), cancellation};
}

// An empty workspace id counts as none, both for sending the header and for reporting a failure to
// the workspace context.
bool carriesWorkspace(const AudioTarget &target)
{
    return target.workspace && !target.workspace->isEmpty();
}

// Called at the start and again after each wait, because the client may be destroyed, the call
// cancelled or the user changed meanwhile. The null test has to come first, since the last operand
// dereferences the client.
void guardSession(const QPointer<APIClient> &client, const AudioTarget &target)
{
    if (!client || (target.cancellation && target.cancellation->isCancelled())
        || workspaceSessionOf(client->workspaceContext()) != target.session)
        throw CancellationError();
}

// The first match wins, whatever its case. An absent header and an empty one both give an empty
// array, so callers that must tell them apart ask hasHeader.
QByteArray headerValue(const QList<QNetworkReply::RawHeaderPair> &headers, const QByteArray &name)
{
    for (const auto &[headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool hasHeader(const QList<QNetworkReply::RawHeaderPair> &headers, const QByteArray &name)
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// A file-name component made only of letters, digits, "_" and "-", whatever the service sent.
QString fileNameStem(const QString &trimmedID)
{
    // Works on at most 80 UTF-16 units, so the stem never exceeds 80 characters. For example,
    // "rec/42" becomes "rec_42", and a character stored as a surrogate pair becomes two
    // underscores.
    QString stem;
    for (const QChar c : trimmedID.left(80)) {
        const bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'-' || c == u'_';
        stem.append(safe ? c : QLatin1Char('_'));
    }
    return stem;
}

// The body of a success goes to `file` as it arrives (a HEAD has none); of a failure only the
// first bytes are kept, for the log.
constexpr qint64 failureBodyBytes = 64 * 1024;

// One attempt, and after a 401 one more with a refreshed token. Unlike the generic request the
// status is left to the caller, but a change of sign-in session still ends the call.
QCoro::Task<AudioReply> fetchAudio(APIClient &client, AudioTarget target, QSaveFile *file, bool retryOn401)
{
    // The plain reference cannot show that the client was destroyed during a wait; this pointer
    // turns null then.
    QPointer<APIClient> self(&client);
    guardSession(self, target);
    auto fetching = waitForToken(client.authManager().validAccessToken(), target.cancellation);
    const QString token = co_await std::move(fetching);
    guardSession(self, target);

    const bool head = !file;
    const QByteArray verb = head ? QByteArrayLiteral("HEAD") : QByteArrayLiteral("GET");
    QNetworkRequest request(target.url);
    request.setTransferTimeout(APIClient::transferTimeoutMs);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept", head ? QByteArrayLiteral("*/*") : QByteArrayLiteral("audio/ogg,*/*;q=0.9"));
    if (carriesWorkspace(target))
        request.setRawHeader("X-Workspace-UUID", target.workspace->toUtf8());
    ReplySizeLimit::prepare(request);
    const QString address = target.url.toString(QUrl::FullyEncoded);
    client.logger().logRequest(request, verb, std::nullopt, address);

    ScopedReply owner{client.networkAccessManager().sendCustomRequest(request, verb)};
    ReplySizeLimit limit(owner.reply, target.maxBytes);
    AudioReply reply;
    bool writeFailed = false;
    // The lambda refers to reply and writeFailed, which live in the coroutine frame and so outlast
    // the wait for the whole body.
    limit.streamBody([&reply, &writeFailed, file, source = owner.reply](QByteArrayView piece) {
        // The status is read per piece, because the destination depends on it: a 401 body goes to
        // reply.body, which leaves the file empty for the second attempt.
        const int status = source ? source->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        reply.bytes += piece.size();
        if (file && status >= 200 && status <= 299) {
            writeFailed = file->write(piece.data(), piece.size()) != piece.size();
            return !writeFailed;
        }
        // Takes only what still fits: with 60,000 bytes kept, a piece of 10,000 adds 5,536 to
        // reach 65,536. After that each piece adds nothing but is still accepted, so the reply can
        // finish.
        reply.body.append(piece.first(std::min(piece.size(), qsizetype(failureBodyBytes - reply.body.size()))));
        return true;
    });
    CancellationToken::Registration aborting = abortOnCancel(owner.reply, target.cancellation);
    co_await limit.whole();
    // The transfer is over, so a later cancel need not reach this reply; guardSession below still
    // notices one.
    aborting.reset();
    if (!self || !owner.reply)
        throw CancellationError();
    guardSession(self, target);
    // Tested ahead of the reply's own errors, so that a local fault such as a full disk is
    // reported as a write error and not as a bad reply.
    if (writeFailed)
        throw FileWriteError(file->fileName(), file->errorString());
    if (limit.exceeded()) {
        log(QLatin1String("Transcript audio passed ") + QString::number(target.maxBytes)
                + QLatin1String(" bytes and was stopped. url=") + address,
            AppLogLevel::Error, apiCategory);
        throw ReplyTooLargeError();
    }
    if (limit.unreadable())
        throw APIError::invalidResponse();
    const std::optional<int> status = finishedReplyStatus(*owner.reply);
    if (!status)
        throw APIError::invalidResponse();

    reply.statusCode = *status;
    const auto headers = owner.reply->rawHeaderPairs();
    client.logger().logResponse(reply.statusCode, headers, reply.body, address);
    reply.summary = transcriptAudioHeaderSummary(reply.statusCode, headers);

    // Only the first attempt gets here with retryOn401 set. A second 401 is returned like any
    // other status, which checkTranscriptAudio turns into false and downloadTranscriptAudio into a
    // server error.
    if (reply.statusCode == 401 && retryOn401) {
        log(QLatin1String("Received 401 for transcript audio ") + QString::fromLatin1(verb) + QLatin1Char(' ')
                + target.url.fileName() + QLatin1String(". url=") + address + QLatin1Char(' ') + reply.summary
                + QLatin1String(". Attempting token refresh."),
            AppLogLevel::Warning, apiCategory);
        auto refreshing = waitForToken(client.authManager().refreshAccessToken(true), target.cancellation);
        co_await std::move(refreshing);
        // A sign-out or a new sign-in during the refresh ends the call here, before a token of
        // another session is used for this target.
        guardSession(self, target);
        // The target moves on unchanged, so the retry speaks for the same workspace even if the
        // selection has changed since.
        co_return co_await fetchAudio(client, std::move(target), file, false);
    }
    co_return reply;
}

// A new private file for the audio, written as it arrives and kept only once it is whole.
std::unique_ptr<QSaveFile> openAudioFile(const QString &trimmedID)
{
    const QString folder = transcriptAudioFolder();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    // An existing folder makes mkdir return false, which is no error; the checks below judge the
    // folder itself, however it came about.
    QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QFileInfo folderInfo(folder);
    // Never write through a link or into a folder that others can read.
    if (!folderInfo.isDir() || folderInfo.isSymLink()
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw FileWriteError(folder, QStringLiteral("The folder cannot be created."));

    // The random UUID keeps repeated downloads of one recording apart. An id of "rec/42" gives
    // rec_42-, the UUID in capitals and .ogg; an empty name simply leaves the stem out.
    const QString path = folder + QLatin1Char('/') + fileNameStem(trimmedID) + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1String(".ogg");
    // QSaveFile writes to a temporary file and renames it on commit. Destroying it uncommitted, as
    // happens when an exception unwinds the download, discards what was written.
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly) || !file->setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        throw FileWriteError(path, file->errorString());
    return file;
}

} // namespace

std::optional<QUrl> transcriptAudioURL(const APIClient &client, const QString &fileID)
{
    const QString trimmed = fileID.trimmed();
    // A blank id would otherwise ask for a file called just ".ogg".
    if (trimmed.isEmpty())
        return std::nullopt;
    // The suffix is joined before encoding, so id and extension form one path segment: " abc "
    // gives abc.ogg.
    return requestURL(client.transcriptAudioBaseURL(), pathSegment(trimmed + QLatin1String(".ogg")), {});
}

QString transcriptAudioFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
        + QLatin1String("/QuendelTranscriptAudio");
}

QString transcriptAudioHeaderSummary(int statusCode, const QList<QNetworkReply::RawHeaderPair> &headers)
{
    const auto field = [&](const QByteArray &name, const char *absent) {
        // An absent header shows the fallback word while a present but empty one shows nothing, so
        // a missing ETag reads "etag=none" and an empty one "etag=".
        return hasHeader(headers, name) ? QString::fromLatin1(headerValue(headers, name)) : QString::fromLatin1(absent);
    };
    // x-amz-request-id wins when both are present, even if it is empty; x-request-id is read only
    // without it.
    const QString requestID = hasHeader(headers, "x-amz-request-id") ? field("x-amz-request-id", "none")
                                                                       : field("x-request-id", "none");
    return QLatin1String("status=") + QString::number(statusCode) + QLatin1String(" contentType=")
        + field("Content-Type", "unknown") + QLatin1String(" contentLength=") + field("Content-Length", "unknown")
        + QLatin1String(" etag=") + field("ETag", "none") + QLatin1String(" lastModified=")
        + field("Last-Modified", "none") + QLatin1String(" cacheControl=") + field("Cache-Control", "none")
        + QLatin1String(" acceptRanges=") + field("Accept-Ranges", "none") + QLatin1String(" requestId=") + requestID;
}

QCoro::Task<bool> checkTranscriptAudio(APIClient &client, QString fileID,
                                       const std::optional<CancellationToken> &cancellation)
{
    const std::optional<QUrl> url = transcriptAudioURL(client, fileID);
    // A blank id simply means no audio here, while downloadTranscriptAudio throws for it.
    if (!url)
        co_return false;
    const AudioTarget target = audioTarget(client, *url, fileID, cancellation);
    // fetchAudio takes the target by value, so this copy remains for the 403 test below.
    const AudioReply reply = co_await fetchAudio(client, target, nullptr, true);
    const QString address = url->toString(QUrl::FullyEncoded);

    // Only a 403 is reported to the workspace context here; a download reports every status
    // outside 2xx. Either way the request must have carried a workspace.
    if (reply.statusCode == 403 && carriesWorkspace(target)) {
        if (auto *context = client.workspaceContext())
            context->handleWorkspaceRequestFailure(reply.statusCode);
    }
    if (reply.statusCode == 404) {
        log(QLatin1String("Transcript audio unavailable (not found). url=") + address + QLatin1Char(' ') + reply.summary,
            AppLogLevel::Info, apiCategory);
        co_return false;
    }
    if (reply.statusCode >= 200 && reply.statusCode <= 299) {
        log(QLatin1String("Transcript audio available. url=") + address + QLatin1Char(' ') + reply.summary,
            AppLogLevel::Info, apiCategory);
        co_return true;
    }
    log(QLatin1String("Transcript audio unavailable (unexpected status). url=") + address + QLatin1Char(' ')
            + reply.summary,
        AppLogLevel::Warning, apiCategory);
    co_return false;
}

QCoro::Task<QUrl> downloadTranscriptAudio(APIClient &client, QString fileID,
                                          const std::optional<CancellationToken> &cancellation)
{
    const std::optional<QUrl> url = transcriptAudioURL(client, fileID);
    if (!url)
        throw APIError::invalidResponse();
    co_return co_await downloadAudioFile(client, *url, std::move(fileID), cancellation);
}

QCoro::Task<QUrl> downloadAudioFile(APIClient &client, QUrl url, QString name,
                                    const std::optional<CancellationToken> &cancellation, qint64 maxBytes)
{
    AudioTarget target = audioTarget(client, url, name, cancellation);
    target.maxBytes = maxBytes;
    // Opened before anything is sent, so an unusable folder fails without network traffic. The
    // pointer stays in this coroutine's frame, which keeps the file alive while fetchAudio writes
    // through the raw pointer.
    const std::unique_ptr<QSaveFile> file = openAudioFile(target.trimmedID);
    const AudioReply reply = co_await fetchAudio(client, target, file.get(), true);
    const QString address = url.toString(QUrl::FullyEncoded);

    if (reply.statusCode < 200 || reply.statusCode > 299) {
        if (carriesWorkspace(target)) {
            if (auto *context = client.workspaceContext())
                context->handleWorkspaceRequestFailure(reply.statusCode);
        }
        log(QLatin1String("Transcript audio download failed. url=") + address + QLatin1Char(' ') + reply.summary,
            AppLogLevel::Warning, apiCategory);
        throw APIError::serverError(reply.statusCode);
    }

    const QString path = file->fileName();
    // This puts the file under its final name, so the returned URL refers to a complete download.
    // A failure here is a write error, although the transfer itself succeeded.
    if (!file->commit())
        throw FileWriteError(path, file->errorString());
    log(QLatin1String("Transcript audio downloaded. file_id=") + target.trimmedID + QLatin1String(" url=") + address
            + QLatin1String(" bytes=") + QString::number(reply.bytes) + QLatin1String(" path=") + path,
        AppLogLevel::Info, apiCategory);
    co_return QUrl::fromLocalFile(path);
}

} // namespace quendel
