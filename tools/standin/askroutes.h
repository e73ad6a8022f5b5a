#pragma once

#include "standin/standinserver.h"

namespace quendel::standin {

/// Serves the Ask service under "/v1/ask" with demo data, each route answering only a signed-in
/// client: Ask available over the demo library, two past conversations, and every question
/// answered in about three seconds through progress, snapshot and delta events with two
/// citations of demo transcripts. Runs can be cancelled and retried; sources are served in pages.
void installAskRoutes(StandinServer &server);

} // namespace quendel::standin
