#pragma once

namespace quendel::standin {
class StandinServer;
}

namespace quendel::test {

/// Serves a personal workspace "p-1" ("Mine") and a team workspace "team-1" ("Team"), with no
/// pending collection-sorting proposals, as a signed-in library sees them.
void serveTwoWorkspaces(standin::StandinServer &server);

} // namespace quendel::test
