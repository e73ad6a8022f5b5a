#pragma once

#include "transcripts/audio/audioloadingrequest.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quendel {

/// Fetches the parts of one remote audio file that the player asks for, each loading request as
/// exactly one HTTP request to `sourceURL` with the given headers (the bearer token among them):
/// HEAD for content information only, else GET for exactly the byte range asked for. Bytes are
/// handed over as they arrive and always are the bytes at the offset asked for: a host that ignores
/// the range is read from that offset, and an answer for another range fails. Nothing is cached.
/// Main thread.
class AuthenticatedTranscriptAudioResourceLoader : public QObject {
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    /// One request as it is sent.
    struct HTTPRequest {
        QNetworkRequest request;
        QByteArray method;
        std::optional<QByteArray> range;
    };

    /// `network` (the API client's manager) must outlive the loader.
    AuthenticatedTranscriptAudioResourceLoader(QUrl sourceURL, Headers headers, QNetworkAccessManager &network,
                                               QObject *parent = nullptr);
    /// Aborts what still runs.
    ~AuthenticatedTranscriptAudioResourceLoader() override;

    const QUrl &sourceURL() const { return m_sourceURL; }

    HTTPRequest makeRequest(const AudioLoadingRequest &request) const;
    /// Sends the request for `request` and answers it when the answer comes. Always true: the
    /// loader answers every request.
    bool startDataTask(AudioLoadingRequest *request);
    /// Cancels the request's transfer on the next event-loop turn, after anything started before it;
    /// the request then finishes with the cancellation error.
    void scheduleTaskCancellation(AudioLoadingRequest *request);
    /// Cancels every running transfer at once.
    void cancelAll();
    int activeTaskCount() const { return int(m_activeTasks.size()); }

private:
    struct Task;

    void cancelTask(AudioLoadingRequest *request);
    void handleHead(Task &task);
    void handleBytes(Task &task);
    void completeDataTask(const std::shared_ptr<Task> &task);
    void logResponse(const Task &task, int status) const;

    QUrl m_sourceURL;
    Headers m_headers;
    QNetworkAccessManager &m_network;
    QHash<const AudioLoadingRequest *, std::shared_ptr<Task>> m_activeTasks;
};

} // namespace quendel
