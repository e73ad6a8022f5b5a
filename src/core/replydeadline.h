#pragma once

#include <QNetworkReply>
#include <chrono>
#include <memory>

namespace quendel {

/// Ends a transfer still running after `limit`, however steadily its bytes trickle in: the
/// transfer time-out counts only silence, so a sender that drips a byte now and then would keep it
/// open for ever. The abort reads as a cancelled transfer on the reply: callers ask `passed()` once
/// it has ended and report `TransferDeadlineError`.
class ReplyDeadline {
public:
    ReplyDeadline(QNetworkReply *reply, std::chrono::milliseconds limit);

    bool passed() const { return *m_passed; }

private:
    std::shared_ptr<bool> m_passed = std::make_shared<bool>(false);
};

} // namespace quendel
