#pragma once

#include "standin/demolibrary.h"

namespace quendel::standin {

/// The demo's workspace administration: the workspace list (the personal workspace, "Tarnelo
/// Research" where the demo user is owner, "Halden R&D && Sons &" where the user is one of sixty
/// members), members, invitations, automation defaults and overrides, collection sharing, domains, audit events
/// paged by a numeric cursor, trash, and the invitation join. Changes apply to the demo and add audit
/// events. Inviting "bounce@example.invalid" saves the invitation and answers 502 with the
/// delivery-failure code; "gateway@example.invalid" gets a bare gateway 502.
void installAdministrationRoutes(StandinServer &server);

/// For tests of outsized replies, on demand (the default demo holds a few of each): "Tarnelo Research"
/// answers with `count` members, invitations and domains, and member overrides whose settings hold
/// `count` entries each; its changes are no longer reflected in these lists. Each handler passes
/// through `wrap` when given.
void installCrowdedAdministration(StandinServer &server, int count, const HandlerWrap &wrap = {});

/// The invitation link the demo accepts for the web application at `webHost` (a third
/// organization joins when it is accepted).
const char *demoInvitationToken();
const char *demoInvitationWorkspace();

} // namespace quendel::standin
