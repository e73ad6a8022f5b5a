#include "standinworkspaces.h"

#include "standin/standinserver.h"

namespace quendel::test {

void serveTwoWorkspaces(standin::StandinServer &server)
{
    using nlohmann::json;
    using standin::Reply;
    server.on("GET", "/v1/workspaces",
              Reply::json(200, {{"workspaces",
                                 json::array({{{"uuid", "p-1"}, {"type", "personal"}, {"name", "Mine"}},
                                              {{"uuid", "team-1"}, {"type", "organization"}, {"name", "Team"}}})}}));
    server.on("GET", "/v1/collection-sorting/pending",
              Reply::json(200, {{"collection_revision", "r1"}, {"proposals", json::array()}}));
}

} // namespace quendel::test
