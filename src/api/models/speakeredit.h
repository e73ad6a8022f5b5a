#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel {

/// A speaker change the user asked for: rename every utterance of `speaker`, or only the one at
/// `utteranceIndex`.
struct SpeakerEdit {
    QString speaker;
    QString newSpeaker;
    std::optional<qint64> utteranceIndex;

    bool operator==(const SpeakerEdit &) const = default;
};

} // namespace quendel
