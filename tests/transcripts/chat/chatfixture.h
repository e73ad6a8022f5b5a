#pragma once

#include "api/faketokenprovider.h"
#include "api/fakeworkspacecontext.h"
#include "core/clock.h"
#include "logcapture.h"
#include "standin/replystream.h"
#include "standin/standinserver.h"
#include "testsupport.h"
#include "transcripts/chat/transcriptchatviewmodel.h"

#include <gtest/gtest.h>
#include <memory>

namespace quendel::test {

/// A chat model against the stand-in service's chat route, with a token the stand-in never issued
/// (the chat service does not check it here), a workspace context and a manual clock. Streamed
/// answers are written by the test through `serveStream`.
class ChatFixture : public ::testing::Test {
protected:
    static inline const QString token = QStringLiteral("chat-token-7f3a9c");

    void SetUp() override;
    void TearDown() override;

    /// A model with `flushInterval` (0: every line is handed on at once).
    void makeModel(std::chrono::milliseconds flushInterval = std::chrono::milliseconds(0));
    /// Answers the next POST /chat with a stream the test writes.
    std::shared_ptr<standin::ReplyStream> serveStream();
    /// Sends `question` about `transcript` and waits until its stream is attached.
    std::shared_ptr<standin::ReplyStream> ask(const QString &question, const QString &transcript);
    int chatRequests() const { return int(server.requests("POST", "/chat").size()); }
    /// The last message of the shown chat.
    TranscriptChatMessage lastMessage() const { return model->messages().value(model->messages().size() - 1); }
    /// Waits until the shown answer reads `text`.
    bool waitForAnswer(const QString &text);

    standin::StandinServer server;
    FakeTokenProvider tokens;
    FakeWorkspaceContext workspace;
    ManualClock clock{QDateTime::fromSecsSinceEpoch(1'765'000'000, Qt::UTC)};
    std::unique_ptr<TranscriptChatViewModel> model;
};

} // namespace quendel::test
