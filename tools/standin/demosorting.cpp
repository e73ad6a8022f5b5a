#include "standin/demosorting.h"

#include <algorithm>
#include <array>

namespace quendel::standin {

namespace {

using json = nlohmann::json;

const json organizationDefaults = {
    {"auto_sort_collections", true}, {"auto_sort_allow_sharing", false}, {"auto_sort_review_mode", "manual_only"}};

const std::array<const char *, 3> settingKeys = {"auto_sort_collections", "auto_sort_allow_sharing",
                                                 "auto_sort_review_mode"};

Reply failure(int status, const std::string &message)
{
    return Reply::json(status, {{"message", message}});
}

} // namespace

DemoSorting::DemoSorting(std::shared_ptr<DemoLibrary> library, std::shared_ptr<DemoCollections> collections)
    : m_library(std::move(library))
    , m_collections(std::move(collections))
{
    m_settings[""] = {organizationDefaults,
                      {{"auto_sort_collections", false}, {"auto_sort_allow_sharing", false}, {"auto_sort_review_mode", false}}};
    m_settings[DemoCollections::teamWorkspace] = {
        organizationDefaults,
        {{"auto_sort_collections", true}, {"auto_sort_allow_sharing", true}, {"auto_sort_review_mode", true}}};
}

void DemoSorting::propose(const std::string &workspace, json proposal)
{
    QMutexLocker lock(&m_mutex);
    json &list = m_proposals[workspace];
    if (list.is_null())
        list = json::array();
    list.push_back(std::move(proposal));
}

void DemoSorting::proposeForLateDemoTranscript()
{
    propose("", {{"id", "demo-proposal-launch"},
                 {"transcript_uuid", "demo-transcript-61"},
                 {"transcript_title", "New recording: product launch debrief"},
                 {"existing_collections", json::array({{{"uuid", "demo-collection-team"}, {"name", "Team"}}})},
                 {"proposed_collections", json::array({{{"uuid", "demo-collection-customers"}, {"name", "Customers"}},
                                                       {{"uuid", "demo-collection-research"}, {"name", "Research"}}})}});
}

Reply DemoSorting::pendingReply(const RecordedRequest &request) const
{
    const std::string workspace = DemoCollections::workspaceOf(request);
    const qint64 revision = m_collections->revision(workspace);
    json waiting = json::array();
    json proposals;
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_proposals.find(workspace);
        proposals = found == m_proposals.end() ? json::array() : found->second;
    }
    for (json proposal : proposals) {
        if (!m_library->detail(proposal.value("transcript_uuid", "")))
            continue;
        proposal["workspace_uuid"] = workspace.empty() ? "personal" : workspace;
        proposal["base_collections_revision"] = revision;
        waiting.push_back(std::move(proposal));
    }
    return Reply::json(200, {{"collection_revision", "demo-revision-" + std::to_string(revision)},
                             {"proposals", waiting}});
}

Reply DemoSorting::resolveReply(const RecordedRequest &request)
{
    const std::string workspace = DemoCollections::workspaceOf(request);
    const std::string id = request.pathParams.value(QStringLiteral("id")).toStdString();
    const json body = request.jsonBody();
    const std::string action = body.value("action", "");
    if (action != "apply" && action != "dismiss")
        return failure(400, "Choose apply or dismiss.");
    if (!body.contains("base_collections_revision") || !body["base_collections_revision"].is_number_integer())
        return failure(400, "The collections revision is missing.");
    if (body["base_collections_revision"].get<qint64>() != m_collections->revision(workspace))
        return failure(409, "The collections changed since this suggestion was made.");
    json proposal;
    {
        QMutexLocker lock(&m_mutex);
        json &list = m_proposals[workspace];
        if (list.is_null())
            list = json::array();
        for (auto entry = list.begin(); entry != list.end(); ++entry)
            if (entry->value("id", "") == id) {
                proposal = *entry;
                list.erase(entry);
                break;
            }
    }
    if (proposal.is_null())
        return failure(404, "Suggestion not found.");
    if (action == "dismiss")
        return Reply::json(200, {{"status", "dismissed"}});
    json chosen = json::array();
    for (const json &uuid : body.value("collection_uuids", json::array()))
        if (uuid.is_string())
            if (std::optional<json> collection = m_collections->collection(workspace, uuid.get<std::string>()))
                chosen.push_back(*collection);
    m_library->update(proposal.value("transcript_uuid", ""), [&chosen](json &row) {
        json held = row.value("collections", json::array());
        for (const json &collection : chosen) {
            const bool already = std::any_of(held.begin(), held.end(), [&collection](const json &existing) {
                return existing.value("uuid", "") == collection.value("uuid", "");
            });
            if (!already)
                held.push_back(collection);
        }
        row["collections"] = held;
    });
    m_collections->raiseRevision(workspace);
    return Reply::json(200, {{"status", "applied"}});
}

json DemoSorting::settingsBody(const std::string &workspace) const
{
    const auto found = m_settings.find(workspace);
    const Settings settings = found == m_settings.end() ? m_settings.at("") : found->second;
    return {{"is_organization", !workspace.empty()},
            {"settings", settings.values},
            {"defaults", organizationDefaults},
            {"inherited", settings.inherited}};
}

Reply DemoSorting::settingsReply(const RecordedRequest &request) const
{
    QMutexLocker lock(&m_mutex);
    return Reply::json(200, settingsBody(DemoCollections::workspaceOf(request)));
}

Reply DemoSorting::updateSettingsReply(const RecordedRequest &request)
{
    const std::string workspace = DemoCollections::workspaceOf(request);
    const json body = request.jsonBody();
    for (const char *key : settingKeys)
        if (!body.is_object() || !body.contains(key))
            return failure(400, std::string("The setting ") + key + " is missing.");
    QMutexLocker lock(&m_mutex);
    Settings settings = m_settings.count(workspace) ? m_settings[workspace] : m_settings[""];
    for (const char *key : settingKeys) {
        const bool inherits = body[key].is_null() && !workspace.empty();
        settings.inherited[key] = inherits;
        settings.values[key] = body[key].is_null() ? organizationDefaults[key] : body[key];
    }
    m_settings[workspace] = settings;
    return Reply::json(200, settingsBody(workspace));
}

void installSortingRoutes(StandinServer &server, std::shared_ptr<DemoSorting> sorting, const HandlerWrap &wrap)
{
    serveWrapped(server, wrap, "GET", "/v1/collection-sorting/pending",
                 [sorting](const RecordedRequest &r) { return sorting->pendingReply(r); });
    serveWrapped(server, wrap, "POST", "/v1/collection-sorting/{id}/resolve",
                 [sorting](const RecordedRequest &r) { return sorting->resolveReply(r); });
    serveWrapped(server, wrap, "GET", "/v1/collection-sorting/settings",
                 [sorting](const RecordedRequest &r) { return sorting->settingsReply(r); });
    serveWrapped(server, wrap, "PATCH", "/v1/collection-sorting/settings",
                 [sorting](const RecordedRequest &r) { return sorting->updateSettingsReply(r); });
}

} // namespace quendel::standin
