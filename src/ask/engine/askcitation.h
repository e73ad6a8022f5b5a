#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel::ask {

/// One numbered source of an answer; the answer text refers to it as "[number]", which is also its
/// identity in lists.
struct AskCitation {
    qint64 number = 0;
    QString transcriptUuid;
    QString workspaceUuid;
    QString title;
    QString excerpt;
    std::optional<QString> speaker;
    /// Milliseconds from the start of the recording (fractions allowed).
    std::optional<double> startMs;
    /// The recording's creation time, seconds since 1970 (UTC).
    double createdAt = 0;

    bool operator==(const AskCitation &) const = default;

    /// Where the passage starts, in seconds.
    std::optional<double> startSeconds() const;

    static AskCitation decode(const JsonObject &object);
};

} // namespace quendel::ask
