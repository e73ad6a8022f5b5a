#pragma once

#include <QtGlobal>
#include <memory>

class QNetworkReply;

namespace quendel {

/// Holds a download from outside to `maxBytes`: aborts the reply as soon as the length it
/// announces or the bytes it has received pass the limit, so that an answer that never ends
/// cannot fill memory or disk. An abort for size reads as a cancelled transfer on the reply:
/// callers ask `exceeded()` once it has ended and report their own error.
class ReplySizeLimit {
public:
    ReplySizeLimit(QNetworkReply *reply, qint64 maxBytes);

    bool exceeded() const { return *m_exceeded; }

private:
    std::shared_ptr<bool> m_exceeded = std::make_shared<bool>(false);
};

} // namespace quendel
