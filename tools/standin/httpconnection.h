#pragma once

#include "standin/recordedrequest.h"
#include "standin/reply.h"
#include "standin/replystream.h"

#include <QObject>
#include <functional>
#include <memory>

class QTcpSocket;

namespace quendel::standin {

class ThreadPoster;

/// One client connection of the stand-in, on the server thread: reads HTTP/1.1 requests
/// (Content-Length or chunked bodies, keep-alive), asks the dispatcher for each reply, and writes
/// it, held, delayed, streamed or not at all as the reply says. One request is answered at a time.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    using Dispatcher = std::function<Reply(RecordedRequest &)>;

    HttpConnection(QTcpSocket *socket, Dispatcher dispatcher, std::shared_ptr<ThreadPoster> poster,
                   QObject *parent);
    ~HttpConnection() override;

private:
    void processBuffer();
    bool parseHead(const QByteArray &head);
    bool takeBody();
    void handleRequest();
    void sendReply(const Reply &reply);
    void sendEndlessBody(const QByteArray &piece);
    void sendRaw(const Reply &reply);
    void streamStep(const ReplyStream *stream, ReplyStream::Step step, const QByteArray &bytes);
    void finishReply();
    void failRequest(int status);
    void onDisconnected();

    QTcpSocket *m_socket;
    Dispatcher m_dispatcher;
    std::shared_ptr<ThreadPoster> m_poster;
    QByteArray m_buffer;
    RecordedRequest m_request;
    bool m_haveHead = false;
    bool m_chunked = false;
    qsizetype m_contentLength = 0;
    bool m_keepAlive = true;
    bool m_busy = false;
    bool m_closing = false;
    std::shared_ptr<ReplyStream> m_stream;
    /// The gate the current reply waits at, told when the client goes away first.
    std::weak_ptr<Gate> m_heldAt;
};

} // namespace quendel::standin
