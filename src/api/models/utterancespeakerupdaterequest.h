#pragma once

#include "api/json/jsonobjectwriter.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel {

/// The body that renames a speaker in a transcript: everywhere, or at one utterance.
struct UtteranceSpeakerUpdateRequest {
    /// The transcript's identifier.
    QString transcript;
    QString speaker;
    QString newSpeaker;
    std::optional<qint64> utteranceIndex;

    JsonObjectWriter toJson() const;
};

} // namespace quendel
