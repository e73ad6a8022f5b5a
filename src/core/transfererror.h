#pragma once

#include "core/error.h"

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

} // namespace quendel
