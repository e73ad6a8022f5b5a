#pragma once

#include "ask/engine/askcitation.h"

namespace quendel {

/// A citation of an AI answer, or a search hit, that opens a transcript: the Ask engine's record.
using AskCitation = ask::AskCitation;

} // namespace quendel
