#pragma once

#include "core/error.h"

namespace quendel {

/// The failure of an answer's stream that the network layer did not report: the stream stopped
/// before its end, fell silent, ran too long, or brought something that is not an answer.
class StreamError : public Error {
public:
    enum class Kind {
        /// The body ended inside an event, or without the event that ends an answer.
        Cut,
        /// No new line arrived for the stream's line deadline.
        Stalled,
        /// The stream ran past its overall deadline.
        Overdue,
        /// A success without a body to read (204, 205), or with none where an answer was due.
        NoAnswer,
        /// A line that is not UTF-8 text.
        NotText,
        /// A redirect to another origin, or one redirect too many.
        RefusedRedirect,
    };

    explicit StreamError(Kind kind);

    Kind kind() const { return m_kind; }
    QString localizationKey() const override;
    QString defaultText() const override;

private:
    Kind m_kind;
};

} // namespace quendel
