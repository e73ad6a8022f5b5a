#pragma once

#include "core/error.h"

namespace quendel {

/// Why the recording flow cannot go on by itself.
class RecordingFlowError : public Error {
public:
    enum Kind {
        uploadUnavailable,
        missingSession,
        /// Signed out: the take waits, kept, for a sign-in.
        signInToSend,
        /// The account signed in is not the one that recorded the take, and the user kept it.
        keptForRecordingAccount,
    };

    explicit RecordingFlowError(Kind kind)
        : m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }
    bool operator==(const RecordingFlowError &other) const = default;

    QString localizationKey() const override;
    QString defaultText() const override;

private:
    Kind m_kind;
};

} // namespace quendel
