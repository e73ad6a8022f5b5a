/*
 * Answers the workspace administration requests of the demo server from one in-memory state that
 * is seeded at installation. A request goes through the sign-in wrapper, then takes the state's
 * lock, and on organization routes is resolved to its organization before the route's own handler
 * runs. Handlers edit that organization's JSON lists in place and, for many changes, add an audit
 * event, which the audit route later pages through by time. Sharing, subscription and usage routes
 * find the organization through a query value, the body or a header instead. A separate installer
 * serves prebuilt, very long lists without using this state.
 */
#include "standin/demoadministration.h"

#include "standin/demobilling.h"
#include "standin/demohostilenames.h"
#include "standin/demoroutes.h"
#include "standin/standinserver.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QUuid>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <memory>

namespace quendel::standin {

namespace {

using json = nlohmann::json;

constexpr const char *personalWorkspace = "6f1c2a4e-8d3b-4c1e-9a57-2b0d4e6f8a10";
constexpr const char *researchWorkspace = "b2e4c6a8-1f3d-4e5b-8c7a-9d0e1f2a3b4c";
constexpr const char *haldenWorkspace = "d4c3b2a1-5e6f-4a7b-8c9d-0e1f2a3b4c5d";
// Preview and accept need this id in the path together with invitationToken in the body.
constexpr const char *invitedWorkspace = "a1b2c3d4-e5f6-4789-9abc-def012345678";
constexpr const char *invitationToken = "3f9a1c7e5b2d4f6a8c0e2b4d6f8a0c2e4b6d8f0a2c4e6b8d0f2a4c6e8b0d2f4a";
constexpr const char *demoUser = "0f0e0d0c-1111-4222-8333-444455556666";
// Counts organizations only, not the personal workspace. The seed holds two, so one more can be
// created or joined.
constexpr int organizationLimit = 3;
constexpr int auditPageSize = 50;
// In milliseconds. addEvent advances the clock before it uses it, so the first event lies one hour
// later, at 1712349278901.
constexpr double firstAuditTime = 1712345678901.0;

// Builds one member entry. The member routes look entries up by "user_uuid", so that key has to
// match the one they pass to findIn and eraseFrom.
json member(const char *uuid, const char *first, const char *last, const char *email, const char *role)
{
    return {{"user_uuid", uuid}, {"first_name", first}, {"last_name", last}, {"email", email}, {"role", role}};
}

// One organization, held as the JSON that the routes send back. The role in workspace is the
// signed-in user's own and is kept apart from that user's entry in members, so an ownership
// transfer has to update both.
struct Organization {
    json workspace;
    json members = json::array();
    json invitations = json::array();
    json domains = json::array();
    json trash = json::array();
    json events = json::array(); // newest first
    // Settings of the whole organization. Their keys decide which settings the effective view
    // reports.
    json defaults;
    // The demo user's own settings, laid over the defaults. A missing or null key means that the
    // default applies.
    json overrides;
    // Applies to a collection that has no entry of its own in Administration::sharing.
    bool shareAll = false;
};

/// The administration's demo state; every handler runs under its lock.
class Administration {
public:
    Administration() { reset(); }

    // Not recursive: a handler already runs with it held, so code called from a handler must not
    // lock it again.
    QMutex mutex;
    // The pointers from find and the references given to handlers lead into this vector, so they
    // must not be used after an organization is added or erased.
    std::vector<Organization> organizations;
    json sharing = json::object(); // collection uuid -> {"shared": bool} or absent (inherited)
    // One clock for all organizations, so each event is later than the one before, whichever
    // organization it belongs to.
    double nextEventTime = firstAuditTime;
    int eventCount = 0;

    // Compares the identifier exactly, letter case included. An unknown or empty one gives
    // nullptr, which callers turn into a 404 or into the account's own data.
    Organization *find(const QString &uuid)
    {
        for (Organization &organization : organizations) {
            if (QString::fromStdString(organization.workspace["uuid"].get<std::string>()) == uuid)
                return &organization;
        }
        return nullptr;
    }

    // Puts the event at the front, which keeps the list newest first as the audit paging needs.
    // The clock moves on by 3,600,000 ms, one hour, per event, so times do not repeat and can
    // serve as a cursor. created_at is stored in seconds: 1712349278901 ms becomes 1712349278.901.
    void addEvent(Organization &organization, const std::string &type, const std::string &targetType,
                  const std::string &target, const char *actor = demoUser)
    {
        ++eventCount;
        nextEventTime += 3'600'000;
        organization.events.insert(organization.events.begin(),
                                   json{{"event_uuid", "evt-" + std::to_string(eventCount)},
                                        {"event_type", type},
                                        {"actor_user_uuid", actor},
                                        {"target_type", targetType},
                                        {"target_identifier", target},
                                        {"created_at", nextEventTime / 1000.0}});
    }

    static json personalEntry()
    {
        return {{"uuid", personalWorkspace}, {"type", "personal"}, {"name", "Demo Personal"},
                {"data_region", "eu"},       {"role", "owner"},    {"member_count", 1}};
    }

    // Puts the personal workspace first, then adds type and member_count to a copy of each
    // organization's workspace. The member count is taken at each call, so it follows removals.
    // With the two seeded organizations can_create_organization is true; with a third it turns
    // false, in line with the 409 of the create route.
    json listReply() const
    {
        json workspaces = json::array({personalEntry()});
        for (const Organization &organization : organizations) {
            json entry = organization.workspace;
            entry["type"] = "organization";
            entry["member_count"] = organization.members.size();
            workspaces.push_back(entry);
        }
        const int count = int(organizations.size());
        return {{"workspaces", workspaces},
                {"organization_membership_limit", organizationLimit},
                {"organization_membership_count", count},
                {"can_create_organization", count < organizationLimit}};
    }

    // Fills defaults with a full set of keys, since the member-overrides route reports only
    // settings found there. The member list stays empty, so the caller has to add the members, the
    // demo user among them.
    Organization makeOrganization(const char *uuid, const std::string &name, const std::string &region, const char *role)
    {
        Organization organization;
        organization.workspace = {{"uuid", uuid}, {"name", name}, {"data_region", region}, {"role", role}};
        organization.defaults = {{"translation_language", nullptr}, {"auto_translate", false},
                                 {"auto_summary", true},           {"auto_sort_collections", false},
                                 {"auto_sort_allow_sharing", false}, {"auto_sort_review_mode", "manual_only"}};
        // An empty object rather than null, so a reply shows {} when nothing is overridden.
        organization.overrides = json::object();
        return organization;
    }

    // Rebuilds the seed: one organization owned by the demo user and one where that user is a
    // plain member. The event counter and clock go back first, because seeding the audit history
    // draws on them.
    void reset()
    {
        organizations.clear();
        // The only explicit choice at the start. The presence of an entry is what stops a
        // collection from inheriting, whatever its value.
        sharing = {{"c0a1b2c3-0000-4000-8000-000000000001", {{"shared", true}}}};
        eventCount = 0;
        nextEventTime = firstAuditTime;

        Organization research = makeOrganization(researchWorkspace, "Tarnelo Research", "eu", "owner");
        // Four members fill exactly the four seats that the subscription route reports. The third
        // has only an email, with both names empty.
        research.members = json::array({member(demoUser, "Demo", "User", "demo@example.invalid", "owner"),
                                        member("1a2b3c4d-0000-4000-8000-00000000000a", "Ada", "Lindqvist",
                                               "ada@example.invalid", "admin"),
                                        member("1a2b3c4d-0000-4000-8000-00000000000b", "", "", "sam@example.invalid",
                                               "member"),
                                        member("1a2b3c4d-0000-4000-8000-00000000000c", "Noor", "Haddad",
                                               "noor@example.invalid", "member")});
        research.invitations = json::array({{{"uuid", "inv-00000001"}, {"email", "lee@example.invalid"},
                                             {"role", "member"}, {"status", "pending"}},
                                            {{"uuid", "inv-00000002"}, {"email", "kim@example.invalid"},
                                             {"role", "admin"}, {"status", "expired"}},
                                            {{"uuid", "inv-00000003"}, {"email", "ola@example.invalid"},
                                             {"role", "member"}, {"status", "accepted"}}});
        // One verified domain with auto-join on and one pending with it off, so both states can be
        // seen before any call to verify.
        research.domains = json::array(
            {{{"uuid", "dom-00000001"}, {"domain", "tarnelo.example"}, {"verification_status", "verified"},
              {"autojoin_enabled", true},
              {"dns_record", {{"type", "TXT"}, {"name", "_quendel.tarnelo.example"}, {"value", "quendel-verify=7c1e9a"}}}},
             {{"uuid", "dom-00000002"}, {"domain", "research.tarnelo.example"}, {"verification_status", "pending"},
              {"autojoin_enabled", false},
              {"dns_record",
               {{"type", "TXT"}, {"name", "_quendel.research.tarnelo.example"}, {"value", "quendel-verify=52bd04"}}}}});
        research.trash = json::array(
            {{{"uuid", "trash-0001"}, {"resource_type", "transcript"}, {"title", "Quarterly planning"},
              {"purge_after", 1767225600}, {"purge_in_progress", false}},
             {{"uuid", "trash-0002"}, {"resource_type", "collection"}, {"title", "Old interviews"},
              {"purge_after", 1767312000}, {"purge_in_progress", false}},
             {{"uuid", "trash-0003"}, {"resource_type", "transcript"}, {"title", "Vendor call"},
              {"purge_after", 1766620800}, {"purge_in_progress", true}}});
        research.defaults["translation_language"] = "de";
        // Differs from the default of true, so at the start auto_summary is the one setting that
        // is not inherited.
        research.overrides = {{"auto_summary", false}};
        const char *types[][2] = {{"workspace.member.joined", "user"},       {"workspace.content.trashed", "transcript"},
                                  {"workspace.invitation.created", "invitation"}, {"workspace.sharing.choice_changed", "collection"},
                                  {"workspace.defaults.updated", "workspace"},  {"workspace.content.restored", "transcript"}};
        const char *actors[] = {demoUser, "1a2b3c4d-0000-4000-8000-00000000000a", "1a2b3c4d-0000-4000-8000-00000000000c"};
        // Since 3 divides 6, each event type falls to one actor: index 7 takes type 1 and actor 1,
        // and so does every other index with type 1. A filter by type alone matches 20 of the 120
        // events, by actor alone 40, and by a type with another actor none.
        for (int index = 0; index < 120; ++index) {
            const auto &type = types[index % 6];
            addEvent(research, type[0], type[1], "target-" + std::to_string(index + 1), actors[index % 3]);
        }
        organizations.push_back(research);

        Organization halden = makeOrganization(haldenWorkspace, hostileOrganizationName, "us", "member");
        halden.members = json::array({member("2b3c4d5e-0000-4000-8000-00000000000a", "Rita", "Halden",
                                             "rita@example.invalid", "owner"),
                                      member(demoUser, "Demo", "User", "demo@example.invalid", "member")});
        // A factory's staff: more members than the People page shows at first.
        const char *firstNames[] = {"Aino", "Birk", "Cato", "Dagny", "Elin", "Frode", "Greta", "Hallvard", "Ines", "Jonas"};
        const char *lastNames[] = {"Aas", "Berg", "Dahl", "Eide", "Foss", "Haug"};
        // Pairs ten first names with six last names without a repeat: index 57 gives 57 % 10 = 7,
        // Hallvard, and 57 / 10 = 5, Haug. Six last names reach index 59 at most, so a longer loop
        // needs a longer array. With the two members above, the total is 60.
        for (int index = 0; index < 58; ++index) {
            const std::string first = firstNames[index % 10];
            const std::string last = lastNames[index / 10];
            // The text takes 24 characters, 12 digits and the terminator, 37 in all. The numbers
            // run from 100 to 157.
            char uuid[40];
            std::snprintf(uuid, sizeof uuid, "2b3c4d5e-0000-4000-8000-%012d", 100 + index);
            std::string email = first + "." + last + "@halden.example.invalid";
            // The parameter is unsigned char because std::tolower is undefined for most negative
            // values, which a plain char may hold.
            std::transform(email.begin(), email.end(), email.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            halden.members.push_back(member(uuid, first.c_str(), last.c_str(), email.c_str(), "member"));
        }
        organizations.push_back(halden);
    }
};

Reply notFound()
{
    return Reply::json(404, {{"message", "Workspace not found."}});
}

// Refuses a settings body such as an array, a number or null, before it can replace the stored
// settings or be merged into them.
Reply notAnObject()
{
    return Reply::json(400, {{"message", "The settings must be a JSON object."}});
}

// Without an argument the body is {}, so the client still receives valid JSON.
Reply ok(const json &body = json::object())
{
    return Reply::json(200, body);
}

// The name has to match a placeholder in the route's pattern, such as member in
// "/members/{member}".
std::string param(const RecordedRequest &request, const char *name)
{
    return request.pathParams.value(QString::fromLatin1(name)).toStdString();
}

// Returns the first entry whose string under key equals id, or nullptr. The pointer leads into the
// list itself, so writing through it changes the state. It stays valid while an event is added,
// because events live in another array.
json *findIn(json &list, const char *key, const std::string &id)
{
    for (json &entry : list) {
        if (entry.value(key, std::string()) == id)
            return &entry;
    }
    return nullptr;
}

// Drops every entry with that id and keeps the others in order. The changed length tells the
// caller whether the id was known, so a route can remove and detect a miss in one call.
bool eraseFrom(json &list, const char *key, const std::string &id)
{
    const auto before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const json &entry) { return entry.value(key, std::string()) == id; }),
               list.end());
    return list.size() != before;
}

// Tolerates a wrong shape: find gives end() when the body is not an object, and a value of another
// type counts as missing. Both yield an empty string.
std::string text(const json &body, const char *key)
{
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

// Points at a constant with static lifetime, so the caller must not free it. The token works only
// with the workspace from demoInvitationWorkspace.
const char *demoInvitationToken()
{
    return invitationToken;
}

const char *demoInvitationWorkspace()
{
    return invitedWorkspace;
}

// Creates a fresh state and registers the routes over it. The handlers share ownership of the
// state, so it outlives this call, and a second server gets demo data of its own.
void installAdministrationRoutes(StandinServer &server)
{
    auto state = std::make_shared<Administration>();
    // Wraps a handler in the sign-in check and the state's lock. The lock is taken inside the
    // function given to requireSignIn and held until the handler has built its reply, so two
    // requests cannot interleave their changes. The registered function keeps only the state and
    // the handler; server is needed just for registering.
    const auto route = [&server, state](const char *method, const char *pattern,
                                        std::function<Reply(Administration &, const RecordedRequest &)> handler) {
        server.on(method, pattern, requireSignIn(server.oauth(), [state, handler](const RecordedRequest &request) {
                      QMutexLocker lock(&state->mutex);
                      return handler(*state, request);
                  }));
    };
    // Each organization route finds its organization first.
    using OrganizationHandler = std::function<Reply(Administration &, Organization &, const RecordedRequest &)>;
    // Looks up the {id} path value and answers 404 before the handler runs, so a handler can take
    // its organization by reference. The personal workspace is not in the list and gets this 404
    // too.
    const auto organizationRoute = [route](const char *method, const char *pattern, OrganizationHandler handler) {
        route(method, pattern, [handler](Administration &admin, const RecordedRequest &request) {
            Organization *organization = admin.find(request.pathParams.value(QStringLiteral("id")));
            return organization ? handler(admin, *organization, request) : notFound();
        });
    };

    route("GET", "/v1/workspaces", [](Administration &admin, const RecordedRequest &) { return ok(admin.listReply()); });
    // Refuses at the limit before it reads the body. One creation after the seed brings the count
    // to 3, and the next request gets the 409.
    route("POST", "/v1/workspaces", [](Administration &admin, const RecordedRequest &request) {
        if (int(admin.organizations.size()) >= organizationLimit)
            return Reply::json(409, {{"description", "organization_membership_limit_reached"}});
        const json body = request.jsonBody();
        const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        Organization organization = admin.makeOrganization("", text(body, "name"), text(body, "data_region"), "owner");
        organization.workspace["uuid"] = uuid;
        organization.members = json::array({member(demoUser, "Demo", "User", "demo@example.invalid", "owner")});
        // Added before the push_back below, which copies the organization with this event inside.
        // In the other order the stored copy would lack it.
        admin.addEvent(organization, "workspace.organization.created", "workspace", uuid);
        admin.organizations.push_back(organization);
        return Reply::json(201, {{"workspace", organization.workspace}});
    });
    // The personal workspace is answered like an organization, as the service does.
    route("GET", "/v1/workspaces/{id}", [](Administration &admin, const RecordedRequest &request) {
        const QString id = request.pathParams.value(QStringLiteral("id"));
        // Checked before the lookup, because the personal workspace has no Organization to be
        // found.
        if (id == QLatin1String(personalWorkspace))
            return ok({{"workspace", Administration::personalEntry()}});
        Organization *organization = admin.find(id);
        return organization ? ok({{"workspace", organization->workspace}}) : notFound();
    });
    organizationRoute("PATCH", "/v1/workspaces/{id}", [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        organization.workspace["name"] = text(request.jsonBody(), "name");
        admin.addEvent(organization, "workspace.organization.renamed", "workspace", organization.workspace["uuid"]);
        return ok({{"workspace", organization.workspace}});
    });
    // Wants the organization's uuid in the body as confirmation, in either letter case; a missing
    // one compares as empty and gives the 400. No audit event is added, since the history goes
    // away with the organization.
    organizationRoute("DELETE", "/v1/workspaces/{id}", [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        const QString typed = QString::fromStdString(text(request.jsonBody(), "confirmation"));
        const QString uuid = QString::fromStdString(organization.workspace["uuid"].get<std::string>());
        if (typed.compare(uuid, Qt::CaseInsensitive) != 0)
            return Reply::json(400, {{"message", "Type the organization's identifier to confirm."}});
        // Matches by address, so exactly this organization goes. After the erase the reference no
        // longer stands for it and must not be used.
        admin.organizations.erase(std::remove_if(admin.organizations.begin(), admin.organizations.end(),
                                                 [&](const Organization &candidate) { return &candidate == &organization; }),
                                  admin.organizations.end());
        return ok();
    });
    // An owner has to hand over ownership first. In the research organization this gives the 409
    // until the transfer route has made the demo user an admin; in the second one the user is a
    // plain member and can leave at once. Leaving removes the whole organization from the state
    // and frees a place under the limit.
    organizationRoute("POST", "/v1/workspaces/{id}/leave", [](Administration &admin, Organization &organization, const RecordedRequest &) {
        if (organization.workspace["role"] == "owner")
            return Reply::json(409, {{"description", "ownership_transfer_required"}});
        admin.organizations.erase(std::remove_if(admin.organizations.begin(), admin.organizations.end(),
                                                 [&](const Organization &candidate) { return &candidate == &organization; }),
                                  admin.organizations.end());
        return ok();
    });
    organizationRoute("POST", "/v1/workspaces/{id}/transfer-ownership",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        // The new owner is looked up before anything changes, so an unknown user leaves all roles
        // as they were. After a transfer to Ada, her entry reads owner and the demo user's reads
        // admin.
        const std::string target = text(request.jsonBody(), "new_owner_user_uuid");
        json *newOwner = findIn(organization.members, "user_uuid", target);
        if (!newOwner)
            return Reply::json(404, {{"message", "Member not found."}});
        // Demotes before the promotion below; in the other order this loop would turn the new
        // owner into an admin as well. Roles are changed in place, so newOwner stays valid.
        for (json &entry : organization.members) {
            if (entry["role"] == "owner")
                entry["role"] = "admin";
        }
        (*newOwner)["role"] = "owner";
        // The user's own role is held here a second time. The leave and subscription routes read
        // this copy, so it has to follow the transfer.
        if (organization.workspace["role"] == "owner")
            organization.workspace["role"] = "admin";
        admin.addEvent(organization, "workspace.ownership.transferred", "user", target);
        return ok();
    });
    organizationRoute("GET", "/v1/workspaces/{id}/members", [](Administration &, Organization &organization, const RecordedRequest &) {
        return ok({{"members", organization.members}});
    });
    organizationRoute("PATCH", "/v1/workspaces/{id}/members/{member}",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        // The pointer leads to the stored entry, so the new role shows in the next member list as
        // well as in this reply.
        json *entry = findIn(organization.members, "user_uuid", param(request, "member"));
        if (!entry)
            return Reply::json(404, {{"message", "Member not found."}});
        (*entry)["role"] = text(request.jsonBody(), "role");
        admin.addEvent(organization, "workspace.member.role_changed", "user", param(request, "member"));
        return ok({{"member", *entry}});
    });
    organizationRoute("DELETE", "/v1/workspaces/{id}/members/{member}",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        // The event below is added only after a real removal, so a repeated request gets the 404
        // and leaves no second trace in the history. Deleting an invitation or a domain works the
        // same way.
        if (!eraseFrom(organization.members, "user_uuid", param(request, "member")))
            return Reply::json(404, {{"message", "Member not found."}});
        admin.addEvent(organization, "workspace.member.removed", "user", param(request, "member"));
        return ok();
    });
    organizationRoute("GET", "/v1/workspaces/{id}/invitations", [](Administration &, Organization &organization, const RecordedRequest &) {
        return ok({{"invitations", organization.invitations}});
    });
    organizationRoute("POST", "/v1/workspaces/{id}/invitations",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        const json body = request.jsonBody();
        const std::string email = text(body, "email");
        if (email == "gateway@example.invalid")
            return Reply::html(502, "<html><body><h1>502 Bad Gateway</h1></body></html>");
        // Id128 gives 32 hex digits without braces or hyphens. The first eight make an identifier
        // as long as the seeded inv-00000001.
        const std::string uuid = "inv-" + QUuid::createUuid().toString(QUuid::Id128).left(8).toStdString();
        organization.invitations.push_back(
            {{"uuid", uuid}, {"email", email}, {"role", text(body, "role")}, {"status", "pending"}});
        admin.addEvent(organization, "workspace.invitation.created", "invitation", uuid);
        if (email == "bounce@example.invalid")
            return Reply::json(502, {{"description", "invitation_email_delivery_failed"}});
        return Reply::json(201, {{"invitation", organization.invitations.back()}});
    });
    // Sets the status to pending whatever it was, so resending the expired inv-00000002 makes it
    // pending again.
    organizationRoute("POST", "/v1/workspaces/{id}/invitations/{invitation}/resend",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        json *entry = findIn(organization.invitations, "uuid", param(request, "invitation"));
        if (!entry)
            return Reply::json(404, {{"message", "Invitation not found."}});
        (*entry)["status"] = "pending";
        admin.addEvent(organization, "workspace.invitation.resent", "invitation", param(request, "invitation"));
        return ok();
    });
    organizationRoute("DELETE", "/v1/workspaces/{id}/invitations/{invitation}",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        if (!eraseFrom(organization.invitations, "uuid", param(request, "invitation")))
            return Reply::json(404, {{"message", "Invitation not found."}});
        admin.addEvent(organization, "workspace.invitation.revoked", "invitation", param(request, "invitation"));
        return ok();
    });

    // The invitation join: the demo link names a fourth workspace that joins on accept.
    const auto invitationReply = [](const RecordedRequest &request) -> std::optional<Reply> {
        // Returns a reply only to refuse; an empty optional lets the caller go on. A wrong
        // workspace and a wrong token get the same 404.
        if (request.pathParams.value(QStringLiteral("id")) != QLatin1String(invitedWorkspace)
            || text(request.jsonBody(), "token") != invitationToken)
            return Reply::json(404, {{"message", "This invitation is no longer valid."}});
        return std::nullopt;
    };
    // Changes nothing, so a client can ask before it accepts. The name and role have to agree with
    // what the accept route creates.
    route("POST", "/v1/workspaces/{id}/invitations/preview", [invitationReply](Administration &, const RecordedRequest &request) {
        if (auto refusal = invitationReply(request))
            return *refusal;
        return ok({{"invitation",
                    {{"workspace_name", "Oskar Labs"}, {"email", "demo@example.invalid"}, {"role", "member"}}}});
    });
    route("POST", "/v1/workspaces/{id}/invitations/accept",
          [invitationReply](Administration &admin, const RecordedRequest &request) {
        // The checks run in order: token, existing membership, limit. A user who has already
        // joined therefore gets workspace_membership_exists even when the limit is reached. The
        // token is not used up, so after leaving the workspace it can be accepted again.
        if (auto refusal = invitationReply(request))
            return *refusal;
        if (admin.find(QString::fromLatin1(invitedWorkspace)))
            return Reply::json(409, {{"description", "workspace_membership_exists"}});
        if (int(admin.organizations.size()) >= organizationLimit)
            return Reply::json(409, {{"description", "organization_membership_limit_reached"}});
        Organization joined = admin.makeOrganization(invitedWorkspace, "Oskar Labs", "eu", "member");
        joined.members = json::array({member("3c4d5e6f-0000-4000-8000-00000000000a", "Oskar", "Berg",
                                             "oskar@example.invalid", "owner"),
                                      member(demoUser, "Demo", "User", "demo@example.invalid", "member")});
        admin.organizations.push_back(joined);
        return ok({{"workspace", joined.workspace}});
    });

    // Automation
    organizationRoute("GET", "/v1/workspaces/{id}/member-overrides",
                      [](Administration &, Organization &organization, const RecordedRequest &) {
        // Starts from the defaults and lays the overrides over them key by key. A null override
        // counts as inherited, and an override without a matching default shows in overrides but
        // not in effective. In the seeded research organization auto_summary goes from true to
        // false with inherited false, while the other five settings are inherited.
        json effective = organization.defaults;
        json inherited = json::object();
        for (auto &[key, value] : organization.defaults.items()) {
            const bool overridden = organization.overrides.contains(key) && !organization.overrides[key].is_null();
            if (overridden)
                effective[key] = organization.overrides[key];
            inherited[key] = !overridden;
        }
        return ok({{"workspace_uuid", organization.workspace["uuid"]},
                   {"defaults", organization.defaults},
                   {"overrides", organization.overrides},
                   {"effective", effective},
                   {"inherited", inherited}});
    });

    // Replaces the overrides as a whole. Sending only auto_translate to the research organization
    // also drops its auto_summary override, so that setting is inherited again.
    organizationRoute("PATCH", "/v1/workspaces/{id}/member-overrides",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        json body = request.jsonBody();
        if (!body.is_object())
            return notAnObject();
        organization.overrides = std::move(body);
        admin.addEvent(organization, "workspace.defaults.updated", "user", demoUser);
        return ok({{"overrides", organization.overrides}});
    });
    // Leaves an empty object, so each setting is inherited again. Repeating the call succeeds and
    // adds another event.
    organizationRoute("DELETE", "/v1/workspaces/{id}/member-overrides",
                      [](Administration &admin, Organization &organization, const RecordedRequest &) {
        organization.overrides = json::object();
        admin.addEvent(organization, "workspace.defaults.updated", "user", demoUser);
        return ok();
    });
    // Merges, unlike the overrides route: a key that is sent replaces or adds a default, and the
    // others keep their values. Stored overrides are not touched and still win in the effective
    // view.
    organizationRoute("PATCH", "/v1/workspaces/{id}/defaults",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        // Held here: a loop over the items of the temporary body would walk a map already freed.
        const json body = request.jsonBody();
        if (!body.is_object())
            return notAnObject();
        for (const auto &[key, value] : body.items())
            organization.defaults[key] = value;
        admin.addEvent(organization, "workspace.defaults.updated", "workspace", organization.workspace["uuid"]);
        return ok({{"defaults", organization.defaults}});
    });

    // Collection sharing, asked for with the personal workspace as the header.
    route("GET", "/v1/collections", [](Administration &, const RecordedRequest &request) {
        if (request.header("X-Workspace-UUID") != personalWorkspace)
            return fixtureReply(QStringLiteral("collections.json"));
        return ok({{"collections", json::array({{{"uuid", "c0a1b2c3-0000-4000-8000-000000000001"}, {"name", "Customers"}},
                                                {{"uuid", "c0a1b2c3-0000-4000-8000-000000000002"}, {"name", "Team"}},
                                                {{"uuid", "c0a1b2c3-0000-4000-8000-000000000003"}, {"name", "Notes"}}})}});
    });
    route("GET", "/v1/collections/sharing-default", [](Administration &admin, const RecordedRequest &request) {
        Organization *organization = admin.find(request.queryValue(QStringLiteral("organization_workspace_uuid")));
        if (!organization)
            return notFound();
        return ok({{"sharing_default", {{"share_all_collections", organization->shareAll}}}});
    });
    // The collection's own choice wins, and the organization's share-all setting fills in when
    // there is none. At the start the collection ending in 1 is shared and not inherited; the one
    // ending in 2 is inherited and unshared, and becomes shared once share-all is on.
    route("GET", "/v1/collections/{collection}/sharing", [](Administration &admin, const RecordedRequest &request) {
        Organization *organization = admin.find(request.queryValue(QStringLiteral("organization_workspace_uuid")));
        if (!organization)
            return notFound();
        const std::string collection = param(request, "collection");
        const bool inherited = !admin.sharing.contains(collection);
        const bool shared = inherited ? organization->shareAll : admin.sharing[collection].value("shared", false);
        return ok({{"sharing", {{"shared", shared}, {"inherited", inherited}, {"effective_shared", shared}}}});
    });

    // Changes only the fallback. Collections with a choice of their own keep it, so turning
    // share-all off does not unshare them.
    route("PATCH", "/v1/collections/sharing-default", [](Administration &admin, const RecordedRequest &request) {
        const json body = request.jsonBody();
        Organization *organization = admin.find(QString::fromStdString(text(body, "organization_workspace_uuid")));
        if (!organization)
            return notFound();
        organization->shareAll = body.value("share_all_collections", false);
        admin.addEvent(*organization, "workspace.sharing.default_changed", "personal_workspace", personalWorkspace);
        return ok();
    });
    route("PATCH", "/v1/collections/{collection}/sharing", [](Administration &admin, const RecordedRequest &request) {
        const json body = request.jsonBody();
        Organization *organization = admin.find(QString::fromStdString(text(body, "organization_workspace_uuid")));
        if (!organization)
            return notFound();
        // Storing false is not the same as storing nothing: it keeps the collection unshared even
        // while share-all is on.
        admin.sharing[param(request, "collection")] = {{"shared", body.value("shared", false)}};
        admin.addEvent(*organization, "workspace.sharing.choice_changed", "collection", param(request, "collection"));
        return ok();
    });
    // Removes the choice, so the collection follows share-all again. Clearing a collection without
    // a choice succeeds too and also adds an event.
    route("DELETE", "/v1/collections/{collection}/sharing", [](Administration &admin, const RecordedRequest &request) {
        Organization *organization =
            admin.find(QString::fromStdString(text(request.jsonBody(), "organization_workspace_uuid")));
        if (!organization)
            return notFound();
        admin.sharing.erase(param(request, "collection"));
        admin.addEvent(*organization, "workspace.sharing.choice_cleared", "collection", param(request, "collection"));
        return ok();
    });

    // An organization's plan and usage; the account's own are the demo account's.
    route("GET", "/v1/subscription", [](Administration &admin, const RecordedRequest &request) {
        Organization *organization = admin.find(QString::fromUtf8(request.header("X-Workspace-UUID")));
        if (!organization)
            return ok(DemoAccountPlan::subscription(QDateTime::currentDateTimeUtc()));
        // Follows the user's stored role, so it turns false once the user has transferred
        // ownership.
        const bool owner = organization->workspace["role"] == "owner";
        // The required seats follow the member list while the bought ones stay at 4. The four
        // seeded research members need no sync; the 60 members of the second organization set
        // seat_sync_required.
        return ok({{"plan", "Team"}, {"status", "active"}, {"seat_quantity", 4}, {"required_seat_quantity", organization->members.size()},
                   {"period_end", 1798761600}, {"seat_sync_required", organization->members.size() > 4},
                   {"can_manage_billing", owner}});
    });
    // Chooses between organization and account by the same header as the subscription route. The
    // organization figures are fixed and the same for each organization.
    route("GET", "/v1/usage", [](Administration &admin, const RecordedRequest &request) {
        if (!admin.find(QString::fromUtf8(request.header("X-Workspace-UUID"))))
            return ok(DemoAccountPlan::usage());
        return ok({{"voice", {{"used_seconds", 5400}, {"limit_seconds", 360000}}}, {"ai", {{"used", 42}, {"limit", 1000}}}});
    });

    // Verified domains, audit history, trash
    organizationRoute("GET", "/v1/workspaces/{id}/domains", [](Administration &, Organization &organization, const RecordedRequest &) {
        return ok({{"domains", organization.domains}});
    });
    // A new claim starts pending with auto-join off. The DNS value is derived from the new
    // identifier: for dom-1a2b3c4d, substr(4) cuts off the prefix and leaves
    // quendel-verify=1a2b3c4d.
    organizationRoute("POST", "/v1/workspaces/{id}/domains", [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        const std::string domain = text(request.jsonBody(), "domain");
        const std::string uuid = "dom-" + QUuid::createUuid().toString(QUuid::Id128).left(8).toStdString();
        organization.domains.push_back({{"uuid", uuid}, {"domain", domain}, {"verification_status", "pending"},
                                        {"autojoin_enabled", false},
                                        {"dns_record", {{"type", "TXT"}, {"name", "_quendel." + domain},
                                                        {"value", "quendel-verify=" + uuid.substr(4)}}}});
        admin.addEvent(organization, "workspace.domain.created", "domain", uuid);
        return Reply::json(201, {{"domain", organization.domains.back()}});
    });
    // No DNS lookup is made here: naming an existing claim is enough to mark it verified.
    organizationRoute("POST", "/v1/workspaces/{id}/domains/{domain}/verify",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        json *claim = findIn(organization.domains, "uuid", param(request, "domain"));
        if (!claim)
            return Reply::json(404, {{"message", "Domain not found."}});
        (*claim)["verification_status"] = "verified";
        admin.addEvent(organization, "workspace.domain.verified", "domain", param(request, "domain"));
        return ok({{"domain", *claim}});
    });
    // Replaces just the value of the DNS record, with six new hex digits, and leaves the
    // verification status as it was.
    organizationRoute("POST", "/v1/workspaces/{id}/domains/{domain}/challenge",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        json *claim = findIn(organization.domains, "uuid", param(request, "domain"));
        if (!claim)
            return Reply::json(404, {{"message", "Domain not found."}});
        (*claim)["dns_record"]["value"] =
            "quendel-verify=" + QUuid::createUuid().toString(QUuid::Id128).left(6).toStdString();
        admin.addEvent(organization, "workspace.domain.challenge_regenerated", "domain", param(request, "domain"));
        return ok({{"domain", *claim}});
    });
    organizationRoute("PATCH", "/v1/workspaces/{id}/domains/{domain}/autojoin",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        json *claim = findIn(organization.domains, "uuid", param(request, "domain"));
        if (!claim)
            return Reply::json(404, {{"message", "Domain not found."}});
        (*claim)["autojoin_enabled"] = request.jsonBody().value("enabled", false);
        admin.addEvent(organization, "workspace.domain.autojoin_changed", "domain", param(request, "domain"));
        return ok({{"domain", *claim}});
    });
    organizationRoute("DELETE", "/v1/workspaces/{id}/domains/{domain}",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        if (!eraseFrom(organization.domains, "uuid", param(request, "domain")))
            return Reply::json(404, {{"message", "Domain not found."}});
        admin.addEvent(organization, "workspace.domain.deleted", "domain", param(request, "domain"));
        return ok();
    });
    // Only takes the item out of the trash; no list of transcripts or collections changes. The
    // event's target type is the one the client sent, not the one stored with the item.
    organizationRoute("POST", "/v1/workspaces/{id}/trash/restore",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        const std::string uuid = text(request.jsonBody(), "resource_uuid");
        if (!eraseFrom(organization.trash, "uuid", uuid))
            return Reply::json(404, {{"message", "Item not found."}});
        admin.addEvent(organization, "workspace.content.restored", text(request.jsonBody(), "resource_type"), uuid);
        return ok();
    });
    // Compares the confirmation with the path before it looks into the trash, so a wrong
    // confirmation gives the 400 even for an unknown item. Letter case is ignored there, while the
    // lookup needs the exact identifier.
    organizationRoute("DELETE", "/v1/workspaces/{id}/trash/{item}",
                      [](Administration &admin, Organization &organization, const RecordedRequest &request) {
        const std::string uuid = param(request, "item");
        if (QString::fromStdString(text(request.jsonBody(), "confirmation")).compare(QString::fromStdString(uuid), Qt::CaseInsensitive) != 0)
            return Reply::json(400, {{"message", "Type the item's identifier to confirm."}});
        if (!eraseFrom(organization.trash, "uuid", uuid))
            return Reply::json(404, {{"message", "Item not found."}});
        admin.addEvent(organization, "workspace.content.deleted_permanently", text(request.jsonBody(), "resource_type"), uuid);
        return ok();
    });
    // Walks the events from newest to oldest. An empty filter matches everything, and the filters
    // given must all match. On the seeded research history without filters, the first page holds
    // evt-120 to evt-71, the second evt-70 to evt-21, and the third evt-20 to evt-1 with a null
    // next_cursor.
    organizationRoute("GET", "/v1/workspaces/{id}/audit-events",
                      [](Administration &, Organization &organization, const RecordedRequest &request) {
        const QString eventType = request.queryValue(QStringLiteral("event_type"));
        const QString actor = request.queryValue(QStringLiteral("actor_user_uuid"));
        const QString targetType = request.queryValue(QStringLiteral("target_type"));
        // An absent cursor converts to 0, and each event's time is above that, so without this
        // flag the first page would skip every event.
        const bool hasCursor = request.hasQueryItem(QStringLiteral("cursor"));
        const double cursor = request.queryValue(QStringLiteral("cursor")).toDouble();
        json page = json::array();
        json next = nullptr;
        for (const json &event : organization.events) {
            // Going to seconds and back can leave a tiny fraction. Rounding restores whole
            // milliseconds, so the event that gave the cursor compares equal to it and is left out
            // of the next page.
            const double at = std::round(event["created_at"].get<double>() * 1000);
            if ((hasCursor && at >= cursor) || (!eventType.isEmpty() && event["event_type"] != eventType.toStdString())
                || (!actor.isEmpty() && event["actor_user_uuid"] != actor.toStdString())
                || (!targetType.isEmpty() && event["target_type"] != targetType.toStdString()))
                continue;
            // A full page ends only when one more match turns up, so exactly 50 matches give no
            // cursor. The cursor is the time of the last event on the page: for evt-71 that is
            // 1712601278901, and the next page takes only earlier events.
            if (int(page.size()) == auditPageSize) {
                next = std::round(page.back()["created_at"].get<double>() * 1000);
                break;
            }
            page.push_back(event);
        }
        return ok({{"events", page}, {"next_cursor", next}});
    });
    organizationRoute("GET", "/v1/workspaces/{id}/trash", [](Administration &, Organization &organization, const RecordedRequest &) {
        return ok({{"items", organization.trash}});
    });
}

// Serves lists of count entries under the research workspace's path. No Administration takes part,
// so these replies neither follow nor cause a change of the demo state.
void installCrowdedAdministration(StandinServer &server, int count, const HandlerWrap &wrap)
{
    // Built once as text: tens of megabytes that every request shares.
    const auto listOf = [count](const char *key, const auto &entry) {
        // Joins the entries into one object with a single array. Numbers start at 1 and are padded
        // to eight digits, so index 0 gives 00000001; a count of 0 leaves an empty array.
        QByteArray body = QByteArrayLiteral("{\"") + key + QByteArrayLiteral("\":[");
        for (int index = 0; index < count; ++index) {
            if (index > 0)
                body += ',';
            body += entry(QByteArray::number(index + 1).rightJustified(8, '0'));
        }
        return body + "]}";
    };
    // The eight digits and the 0000 after them fill the last, twelve-digit group of the uuid.
    const QByteArray members = listOf("members", [](const QByteArray &n) {
        return "{\"user_uuid\":\"5e1f0000-0000-4000-8000-" + n + "0000\",\"first_name\":\"Member\",\"last_name\":\"" + n
            + "\",\"email\":\"member" + n + "@example.invalid\",\"role\":\"member\"}";
    });
    const QByteArray invitations = listOf("invitations", [](const QByteArray &n) {
        return "{\"uuid\":\"inv-" + n + "\",\"email\":\"guest" + n
            + "@example.invalid\",\"role\":\"member\",\"status\":\"pending\"}";
    });
    const QByteArray domains = listOf("domains", [](const QByteArray &n) {
        return "{\"uuid\":\"dom-" + n + "\",\"domain\":\"d" + n + ".example\",\"verification_status\":\"pending\","
               "\"autojoin_enabled\":false,\"dns_record\":{\"type\":\"TXT\",\"name\":\"_quendel.d" + n
            + ".example\",\"value\":\"quendel-verify=" + n + "\"}}";
    });
    QByteArray settings = "{\"auto_summary\":true,\"auto_translate\":false,\"translation_language\":\"de\"";
    // Each entry brings its own leading comma, which is valid because three settings already stand
    // before the first one.
    for (int index = 0; index < count; ++index)
        settings += ",\"custom_" + QByteArray::number(index + 1).rightJustified(8, '0') + "\":true";
    settings += '}';
    // The settings text goes in three times, so this body grows three times as fast with count as
    // the settings alone.
    const QByteArray overrides = "{\"workspace_uuid\":\"" + QByteArray(researchWorkspace) + "\",\"defaults\":" + settings
        + ",\"overrides\":" + settings + ",\"effective\":" + settings + ",\"inherited\":{}}";

    const QByteArray research = QByteArrayLiteral("/v1/workspaces/") + researchWorkspace;
    // Each handler holds its own QByteArray, which shares the text instead of copying it. The
    // captures by reference are needed only while this function runs and do not reach the handler.
    const auto serve = [&server, &research, &wrap](const char *rest, const QByteArray &body) {
        serveWrapped(server, wrap, "GET", research + rest,
                     [body](const RecordedRequest &) { return Reply::text(200, body, "application/json"); });
    };
    serve("/members", members);
    serve("/invitations", invitations);
    serve("/domains", domains);
    serve("/member-overrides", overrides);
}

} // namespace quendel::standin
