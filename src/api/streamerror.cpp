#include "api/streamerror.h"

namespace quendel {

StreamError::StreamError(Kind kind)
    : m_kind(kind)
{
}

QString StreamError::localizationKey() const
{
    switch (m_kind) {
    case Kind::Cut:
        return QStringLiteral("stream.error.cut");
    case Kind::Stalled:
        return QStringLiteral("stream.error.stalled");
    case Kind::Overdue:
        return QStringLiteral("stream.error.overdue");
    case Kind::NoAnswer:
        return QStringLiteral("stream.error.no_answer");
    case Kind::NotText:
        return QStringLiteral("stream.error.not_text");
    case Kind::RefusedRedirect:
        return QStringLiteral("stream.error.refused_redirect");
    }
    return {};
}

QString StreamError::defaultText() const
{
    switch (m_kind) {
    case Kind::Cut:
        return QStringLiteral("The connection closed before the answer was complete.");
    case Kind::Stalled:
        return QStringLiteral("The answer stopped arriving, so it was stopped.");
    case Kind::Overdue:
        return QStringLiteral("The answer took too long to arrive, so it was stopped.");
    case Kind::NoAnswer:
        return QStringLiteral("The service ended the reply without an answer.");
    case Kind::NotText:
        return QStringLiteral("The service sent data that is not text, so the answer was stopped.");
    case Kind::RefusedRedirect:
        return QStringLiteral("The service sent the answer's request to another address, so it was not followed.");
    }
    return {};
}

} // namespace quendel
