#pragma once

#include "standin/standinserver.h"

#include <QString>
#include <memory>

namespace quendel::standin {

class DemoBilling;
class DemoSettings;

/// The demo's state that tests look into.
struct DemoState {
    std::shared_ptr<DemoSettings> settings;
    std::shared_ptr<DemoBilling> billing;
};

/// Installs the routes of demo mode: every fixture route, each answering only a signed-in client.
/// A new endpoint is one line in the fixture table of demoroutes.cpp plus its JSON file under
/// fixtures/ (listed in CMakeLists.txt), or a small installer function where it needs logic.
DemoState installDemoRoutes(StandinServer &server);

/// The fixture `name` (a file under fixtures/) as a JSON reply; a 500 naming the file when it is missing.
Reply fixtureReply(const QString &name, int status = 200);

/// `handler`, answering 401 instead unless the request carries a live access token of `oauth`.
StandinServer::Handler requireSignIn(StandinOAuth &oauth, StandinServer::Handler handler);

} // namespace quendel::standin
