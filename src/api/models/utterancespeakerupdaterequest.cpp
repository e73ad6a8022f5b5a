#include "api/models/utterancespeakerupdaterequest.h"

namespace quendel {

JsonObjectWriter UtteranceSpeakerUpdateRequest::toJson() const
{
    JsonObjectWriter body;
    body.set("transcript", transcript);
    body.set("speaker", speaker);
    body.set("newSpeaker", newSpeaker);
    body.setIfPresent("utteranceIndex", utteranceIndex);
    return body;
}

} // namespace quendel
