#pragma once

#include "core/error.h"

class QNetworkReply;

namespace quendel {

/// A reply from outside that grew past the most its kind of reply may hold; the transfer was stopped there.
class ReplyTooLargeError : public Error {
public:
    QString localizationKey() const override;
    QString defaultText() const override;
};

/// A transfer still running at its overall deadline (a sender that trickles bytes); it was stopped.
class TransferDeadlineError : public Error {
public:
    QString localizationKey() const override;
    QString defaultText() const override;
};

/// A transfer that failed on the way in a manner the user can be told in a sentence of its own
/// (a time-out, a connection cut off, a reply that cannot be read, a redirect not followed).
class TransferFailureError : public TransportError {
public:
    TransferFailureError(int networkErrorCode, QString description);

    /// Whether `networkErrorCode` has a sentence of its own here.
    static bool describes(int networkErrorCode);

    QString localizationKey() const override;
    QString defaultText() const override;
    QString text() const override;
};

/// Throws the failure of a finished `reply`: a cancellation when the caller asked for it, else
/// `TransferFailureError` where it has a sentence, else `TransportError` with Qt's description. A
/// transfer stopped without the caller asking (a time-out, a limit) is a failure, never a cancellation.
[[noreturn]] void throwTransferFailure(const QNetworkReply &reply, bool cancelledByCaller);

} // namespace quendel
