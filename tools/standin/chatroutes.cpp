/*
 * Streams a fixed demo answer to a chat question as server-sent events. A valid request is split
 * into word-sized pieces and handed to a writer that shares the reply's stream; the handler
 * returns at once, and the writer's timer then sends one piece per tick. The chat history is a
 * separate fixed exchange that uses only the title it is given.
 */
#include "standin/chatroutes.h"

#include "standin/demoroutes.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <memory>

namespace quendel::standin {

namespace {

using json = nlohmann::json;

constexpr int answerMilliseconds = 2000;

/// Writes the pieces of one answer into its stream on the server thread, then "[DONE]"; stops
/// early when the client goes away.
class DemoAnswerWriter : public QObject {
public:
    DemoAnswerWriter(std::shared_ptr<ReplyStream> stream, QStringList pieces)
        : m_stream(std::move(stream))
        , m_pieces(std::move(pieces))
    {
        // Spreads the answer over about two seconds: 40 pieces give 2000 / 40 = 50 ms each. The
        // inner limit avoids a division by zero for an empty list, the outer one keeps more than
        // 2000 pieces from giving an interval of 0.
        m_timer.setInterval(std::max(1, answerMilliseconds / int(std::max<qsizetype>(1, m_pieces.size()))));
        connect(&m_timer, &QTimer::timeout, this, &DemoAnswerWriter::writeNext);
        m_timer.start();
    }

private:
    void writeNext()
    {
        if (m_stream->isClosed()) {
            deleteLater();
            return;
        }
        if (m_next < m_pieces.size()) {
            const json piece = {{"delta", m_pieces[m_next++].toStdString()}};
            m_stream->writeEvent(QByteArray::fromStdString(piece.dump()));
            return;
        }
        // Reached one tick after the last piece, so an empty list still ends the stream properly.
        m_stream->writeEvent("[DONE]");
        m_stream->end();
        m_timer.stop();
        deleteLater();
    }

    std::shared_ptr<ReplyStream> m_stream;
    QStringList m_pieces;
    qsizetype m_next = 0;
    QTimer m_timer;
};

Reply answer(const RecordedRequest &request)
{
    const json body = request.jsonBody();
    const std::string query = body.is_object() ? body.value("query", std::string()) : std::string();
    const QString question = QString::fromStdString(query).trimmed();
    // The empty check has to come first: a body that is not an object leaves the question empty,
    // so value() is not called on it, which would throw.
    if (question.isEmpty() || !body.value("uuid", json()).is_string())
        return Reply::json(400, {{"message", "Ask a question about a transcript."}});
    auto stream = std::make_shared<ReplyStream>();
    // Made on the server thread, whose event loop drives its timer; it deletes itself.
    new DemoAnswerWriter(stream, demoChatAnswerPieces(question));
    return Reply::eventStream(stream);
}

} // namespace

QStringList demoChatAnswerPieces(const QString &question)
{
    const QString text = QStringLiteral("About \u201C") + question + QStringLiteral(
        "\u201D, the transcript says:\n\n"
        "- Speaker B: *\u201CThe notes from last time are in the shared folder.\u201D*\n"
        "- Speaker A: *\u201CGreat, then we agree on the next steps and wrap up.\u201D*\n\n"
        "So the notes are shared, and the meeting closed by **agreeing on the next steps**.");
    QStringList pieces;
    // Each match takes a word with the whitespace after it, so the pieces joined together give the
    // text back unchanged, line breaks included.
    static const QRegularExpression word(QStringLiteral("\\S+\\s*"));
    for (auto match = word.globalMatch(text); match.hasNext();)
        pieces.append(match.next().captured());
    return pieces;
}

json demoChatHistory(const std::string &title)
{
    return json::array({
        {{"role", "user"}, {"text", "What is this meeting about?"}, {"time", "2025-12-01T09:00:00Z"}},
        {{"role", "assistant"},
         {"text", "It is about " + title + ". Speaker A opens with \u201CThanks for joining\u201D, and the team "
                  "agrees on the next steps."},
         {"time", "2025-12-01T09:00:04Z"}},
    });
}

void installChatRoutes(StandinServer &server)
{
    server.on("POST", "/chat", requireSignIn(server.oauth(), answer));
}

} // namespace quendel::standin
