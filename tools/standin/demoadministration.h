#pragma once

namespace quendel::standin {

class StandinServer;

/// The demo's workspace administration: the workspace list (the personal workspace, "Tarnelo
/// Research" where the demo user is owner, "Halden R&D && Sons &" where the user is a member), members,
/// invitations, automation defaults and overrides, collection sharing, domains, audit events paged
/// by a numeric cursor, trash, and the invitation join. Changes apply to the demo and add audit
/// events. Inviting "bounce@example.invalid" saves the invitation and answers 502 with the
/// delivery-failure code; "gateway@example.invalid" gets a bare gateway 502.
void installAdministrationRoutes(StandinServer &server);

/// The invitation link the demo accepts for the web application at `webHost` (a third
/// organization joins when it is accepted).
const char *demoInvitationToken();
const char *demoInvitationWorkspace();

} // namespace quendel::standin
