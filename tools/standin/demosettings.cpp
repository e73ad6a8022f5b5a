/*
 * Keeps the demo account's settings in memory as JSON documents and answers the requests that read
 * or change them. Saving and unlinking edit the stored documents in place, and later reads show
 * the result. One mutex guards the documents; each public method takes it, and settingsLocked()
 * relies on that when it assembles the full answer. Member overrides are kept separately, one
 * complete document per workspace.
 */
#include "standin/demosettings.h"

#include "standin/demoroutes.h"

using json = nlohmann::json;

namespace quendel::standin {

namespace {

constexpr const char *teamWorkspaceUUID = "b2e4c6a8-1f3d-4e5b-8c7a-9d0e1f2a3b4c";

} // namespace

// Two of the three connections start out linked, so one can be unlinked before unlinkReply()
// refuses the last.
DemoSettings::DemoSettings(QString dataRegion)
    : m_profile({{"email", "demo@example.invalid"}, {"first_name", "Demo"}, {"last_name", "User"}})
    , m_preferences({{"language", "en"},
                     {"translation_language", "de"},
                     {"auto_translate", false},
                     {"auto_summary", true},
                     {"subscribe", false},
                     {"country_code", "US"},
                     {"data_region", dataRegion.toStdString()}})
    , m_connections({{"google", {{"linked", true}}}, {"apple", {{"linked", true}}}, {"telegram", {{"linked", false}}}})
    , m_options({{"languages", {{"en", "English"}, {"de", "German"}, {"fr", "French"}, {"es", "Spanish"}, {"ja", "Japanese"}}},
                 {"data_regions", {{"us", "United States"}, {"eu", "Europe"}, {"ap", "Asia Pacific"}}}})
{
    // The four parts are written out by hand and must agree: a null override means the default
    // applies and "inherited" is true. So "auto_summary" is null over true, giving true and
    // inherited, while "fr" over "de" gives "fr" and not inherited.
    m_overrides.insert(QString::fromLatin1(teamWorkspaceUUID),
                       {{"workspaceUUID", teamWorkspaceUUID},
                        {"defaults", {{"translation_language", "de"}, {"auto_translate", false}, {"auto_summary", true}}},
                        {"overrides", {{"translation_language", "fr"}, {"auto_translate", true}, {"auto_summary", nullptr}}},
                        {"effective", {{"translation_language", "fr"}, {"auto_translate", true}, {"auto_summary", true}}},
                        {"inherited", {{"translation_language", false}, {"auto_translate", false}, {"auto_summary", true}}}});
}

// The caller must hold m_mutex; locking a plain QMutex again here would deadlock. The result is a
// copy, which saveReply() extends without touching the stored settings.
json DemoSettings::settingsLocked() const
{
    return {{"code", 200},          {"profile", m_profile}, {"preferences", m_preferences},
            {"connections", m_connections}, {"billing", json::object()}, {"options", m_options}};
}

Reply DemoSettings::settingsReply() const
{
    QMutexLocker lock(&m_mutex);
    return Reply::json(200, settingsLocked());
}

// Applies a partial update: keys left out keep their value, and keys outside the two lists are
// ignored. {"first_name": 5, "auto_summary": false, "language": "fr"} changes only "auto_summary",
// and "updated_fields" names just that one.
Reply DemoSettings::saveReply(const RecordedRequest &request)
{
    const json body = request.jsonBody();
    if (!body.is_object())
        return Reply::json(400, {{"message", "The settings must be a JSON object."}});
    QMutexLocker lock(&m_mutex);
    json updated = json::array();
    for (const char *key : {"email", "first_name", "last_name"})
        if (body.contains(key) && body[key].is_string()) {
            m_profile[key] = body[key];
            updated.push_back(key);
        }
    // These values may be booleans or strings, so they are stored as sent, with no string test as
    // for the profile.
    for (const char *key : {"translation_language", "auto_translate", "auto_summary", "subscribe", "data_region"})
        if (body.contains(key)) {
            m_preferences[key] = body[key];
            updated.push_back(key);
        }
    json reply = settingsLocked();
    reply["result"] = "ok";
    reply["updated_fields"] = updated;
    return Reply::json(200, reply);
}

Reply DemoSettings::unlinkReply(const RecordedRequest &request)
{
    const json body = request.jsonBody();
    // value() throws on anything but an object, hence the is_object() test first. A missing or
    // non-string provider ends in the 400 below.
    const std::string provider = body.is_object() && body.value("provider", json()).is_string() ? body["provider"].get<std::string>() : "";
    QMutexLocker lock(&m_mutex);
    // Has to come before the [] accesses below, which would add an entry for an unknown name.
    if (!m_connections.contains(provider))
        return Reply::json(400, {{"message", "Unknown sign-in provider."}});
    int linked = 0;
    for (const auto &[name, connection] : m_connections.items())
        if (connection.is_object() && connection.value("linked", false))
            ++linked;
    // Tested before the count, so an unlinked provider gets this message even when only one other
    // is linked. Past this point `linked` is at least 1, and exactly 1 means the requested
    // provider is the last.
    if (!m_connections[provider].value("linked", false))
        return Reply::json(409, {{"message", "This sign-in method is not linked."}});
    if (linked <= 1)
        return Reply::json(409, {{"message", "You cannot unlink your last sign-in method."}});
    // The entry stays with "linked" false, so a repeated request gets the 409 above and not the
    // 400.
    m_connections[provider]["linked"] = false;
    return Reply::json(200, {{"code", 200},
                             {"result", "ok"},
                             {"description", "Provider unlinked."},
                             {"provider", provider},
                             {"connections", m_connections}});
}

Reply DemoSettings::memberOverridesReply(const RecordedRequest &request) const
{
    const QString workspace = request.pathParams.value(QStringLiteral("id"));
    QMutexLocker lock(&m_mutex);
    // Compares key by key because a direct lookup would be case-sensitive, while a UUID may arrive
    // in either case.
    for (auto it = m_overrides.cbegin(); it != m_overrides.cend(); ++it)
        if (it.key().compare(workspace, Qt::CaseInsensitive) == 0)
            return Reply::json(200, it.value());
    return Reply::json(404, {{"message", "Workspace not found."}});
}

json DemoSettings::state() const
{
    QMutexLocker lock(&m_mutex);
    return settingsLocked();
}

void DemoSettings::setMemberOverrides(const QString &workspaceUUID, json overrides)
{
    QMutexLocker lock(&m_mutex);
    // Replaces the whole document stored under the same spelling of the UUID; nothing is merged.
    m_overrides.insert(workspaceUUID, std::move(overrides));
}

void installSettingsRoutes(StandinServer &server, std::shared_ptr<DemoSettings> settings, const HandlerWrap &wrap)
{
    const auto serve = [&](const QByteArray &method, const QByteArray &pattern, StandinServer::Handler handler) {
        serveWrapped(server, wrap, method, pattern, std::move(handler));
    };
    // Each handler holds its own shared pointer, so the settings live at least as long as the
    // handlers.
    serve("GET", "/v1/settings", [settings](const RecordedRequest &) { return settings->settingsReply(); });
    serve("POST", "/v1/settings", [settings](const RecordedRequest &r) { return settings->saveReply(r); });
    serve("POST", "/v1/settings/oauth/unlink", [settings](const RecordedRequest &r) { return settings->unlinkReply(r); });
    serve("GET", "/v1/workspaces/{id}/member-overrides",
          [settings](const RecordedRequest &r) { return settings->memberOverridesReply(r); });
    // Registered directly on the server, without `wrap`, so a sign-in check passed in there does
    // not apply to this page.
    server.on("GET", "/settings", Reply::html(200, "<!doctype html><title>Quendel settings</title>"
                                                   "<h1>Quendel settings</h1><p>Link sign-in methods and manage "
                                                   "connections here.</p>"));
}

} // namespace quendel::standin
