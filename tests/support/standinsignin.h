#pragma once

#include <QString>

namespace quendel::standin {
class StandinServer;
}

namespace quendel::test {

/// An access token the stand-in accepts, got through its token endpoint with a refresh grant as the
/// session manager makes it: for routes that answer only a signed-in client.
QString signInAtStandin(standin::StandinServer &server);

} // namespace quendel::test
