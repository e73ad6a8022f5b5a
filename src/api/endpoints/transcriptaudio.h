#pragma once

#include "core/cancellationtoken.h"

#include <QList>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;

/// The most of a transcript's audio that is downloaded: far longer than any meeting.
inline constexpr qint64 maxTranscriptAudioBytes = qint64(4) * 1024 * 1024 * 1024;

/// The address of a transcript's audio file: the audio base address and the trimmed file id
/// followed by ".ogg", as one escaped path segment. None for a blank file id.
std::optional<QUrl> transcriptAudioURL(const APIClient &client, const QString &fileID);

/// Asks the audio host whether the transcript's audio can be had (HEAD, with the user's token and
/// the team workspace header). False for a blank id and for every status outside 200 to 299; throws
/// only token, transport and refresh errors, and the cancellation error when the sign-in session
/// changed while it waited or `cancellation` was cancelled (which aborts the transfer).
QCoro::Task<bool> checkTranscriptAudio(APIClient &client, QString fileID,
                                       const std::optional<CancellationToken> &cancellation = std::nullopt);

/// Downloads the transcript's audio into a new file of `transcriptAudioFolder()` and returns its
/// address; the audio goes to the file as it arrives, never held whole. Throws `APIError` for a blank
/// id, a failure status or a body that cannot be read, `ReplyTooLargeError` past
/// `maxTranscriptAudioBytes`, `FileWriteError` when the file cannot be stored (no partial file is
/// left), token, transport and refresh errors unchanged, and
/// the cancellation error when the sign-in session changed while it waited or `cancellation` was
/// cancelled (which aborts the transfer).
QCoro::Task<QUrl> downloadTranscriptAudio(APIClient &client, QString fileID,
                                          const std::optional<CancellationToken> &cancellation = std::nullopt);

/// Downloads the audio at `url` like `downloadTranscriptAudio`, into a new file (mode 0600) named
/// after `name`, and returns its address. Throws as `downloadTranscriptAudio` does, with `maxBytes`
/// for the limit.
QCoro::Task<QUrl> downloadAudioFile(APIClient &client, QUrl url, QString name,
                                    const std::optional<CancellationToken> &cancellation = std::nullopt,
                                    qint64 maxBytes = maxTranscriptAudioBytes);

/// The private folder (mode 0700) that downloaded audio goes to, below the user's cache folder.
QString transcriptAudioFolder();

/// One line summing up an audio reply's headers for the log: status, content type and length,
/// ETag, Last-Modified, Cache-Control, Accept-Ranges and the request id.
QString transcriptAudioHeaderSummary(int statusCode, const QList<QNetworkReply::RawHeaderPair> &headers);

} // namespace quendel
