/*
 * Keeps a list of collections per workspace and answers the requests that list, create and edit
 * them. A handler takes the workspace from the request, gets a copy of its list from listOf,
 * changes that copy and hands the whole list back to store, which also raises the workspace's
 * revision. An empty workspace name leads to the library's list, any other name to m_workspaces
 * under m_mutex. The helpers lock for themselves, so no method may call one of them while it holds
 * the mutex.
 */
#include "standin/democollections.h"

namespace quendel::standin {

namespace {

using json = nlohmann::json;

Reply failure(int status, const std::string &message)
{
    return Reply::json(status, {{"message", message}});
}

/// The body's text at `key`, or nothing when it is missing or not a text.
std::optional<std::string> textAt(const json &body, const char *key)
{
    // The order matters: contains comes before the const operator[], which must not be used with a
    // key that is absent.
    if (!body.is_object() || !body.contains(key) || !body[key].is_string())
        return std::nullopt;
    return body[key].get<std::string>();
}

} // namespace

// Seeds the team workspace with one collection that can be edited and one that cannot, so that
// editReply can be seen both to succeed and to answer 403.
DemoCollections::DemoCollections(std::shared_ptr<DemoLibrary> library)
    : m_library(std::move(library))
{
    m_workspaces[teamWorkspace] = json::array({
        {{"uuid", "demo-team-collection-planning"}, {"name", "Planning"}, {"icon", "fa-calendar-days"},
         {"color", "indigo"}, {"is_shared_with_workspace", true}, {"workspace_uuid", teamWorkspace},
         {"workspace_type", "organization"}, {"can_edit", true}},
        {{"uuid", "demo-team-collection-board"}, {"name", "Board meetings"}, {"icon", "fa-lock"}, {"color", "rose"},
         {"is_shared_with_workspace", true}, {"workspace_uuid", teamWorkspace}, {"workspace_type", "organization"},
         {"can_edit", false}, {"creator_name", "Robin Lee"}},
    });
}

std::string DemoCollections::workspaceOf(const RecordedRequest &request)
{
    return request.header("X-Workspace-UUID").toStdString();
}

// Returns a copy, so a change takes effect only through store. A workspace without an entry gives
// an empty array, and its entry appears with the first collection created there.
json DemoCollections::listOf(const std::string &workspace) const
{
    if (workspace.empty())
        return m_library->collections();
    QMutexLocker lock(&m_mutex);
    const auto found = m_workspaces.find(workspace);
    return found == m_workspaces.end() ? json::array() : found->second;
}

void DemoCollections::store(const std::string &workspace, json collections)
{
    if (workspace.empty())
        m_library->setCollections(std::move(collections));
    else {
        QMutexLocker lock(&m_mutex);
        m_workspaces[workspace] = std::move(collections);
    }
    // Runs after the block above has released m_mutex, because raiseRevision locks it again and a
    // QMutex is not recursive by default.
    raiseRevision(workspace);
}

// A workspace that was never changed is at revision 1, so its first change takes it to 2.
qint64 DemoCollections::revision(const std::string &workspace) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_revisions.find(workspace);
    return found == m_revisions.end() ? 1 : found->second;
}

void DemoCollections::raiseRevision(const std::string &workspace)
{
    // revision() takes m_mutex itself, so it has to be called before the lock below.
    const qint64 next = revision(workspace) + 1;
    QMutexLocker lock(&m_mutex);
    m_revisions[workspace] = next;
}

std::optional<json> DemoCollections::collection(const std::string &workspace, const std::string &uuid) const
{
    for (const json &collection : listOf(workspace))
        if (collection.value("uuid", "") == uuid)
            return collection;
    return std::nullopt;
}

Reply DemoCollections::listReply(const RecordedRequest &request) const
{
    json collections = listOf(workspaceOf(request));
    // The count is asked from the library for each listing and written only into this copy; it is
    // never stored with the collection.
    for (json &collection : collections)
        collection["transcripts_count"] = m_library->transcriptCount(collection.value("uuid", ""));
    return Reply::json(200, {{"code", 200}, {"collections", collections}, {"count", collections.size()}});
}

Reply DemoCollections::createReply(const RecordedRequest &request)
{
    const json body = request.jsonBody();
    const std::optional<std::string> name = textAt(body, "name");
    if (!name || name->empty())
        return failure(400, "Name the collection.");
    const std::string workspace = workspaceOf(request);
    int number = 0;
    {
        // The block ends the lock before listOf and store need it. One counter serves all
        // workspaces, so the numbered uuids do not repeat between them: the first is
        // "demo-collection-new-1" with sort order 101.
        QMutexLocker lock(&m_mutex);
        number = ++m_created;
    }
    json created = {{"uuid", "demo-collection-new-" + std::to_string(number)},
                    {"name", *name},
                    {"icon", textAt(body, "icon").value_or("fa-folder")},
                    {"color", textAt(body, "color").value_or("slate")},
                    {"can_edit", true},
                    {"sort_order", 100 + number}};
    // A personal collection carries no workspace fields.
    if (!workspace.empty()) {
        created["workspace_uuid"] = workspace;
        created["workspace_type"] = "organization";
    }
    json collections = listOf(workspace);
    collections.push_back(created);
    store(workspace, collections);
    return Reply::json(200, {{"created", true}, {"collection", created}, {"collections", collections}});
}

Reply DemoCollections::editReply(const RecordedRequest &request)
{
    const std::string uuid = request.pathParams.value(QStringLiteral("id")).toStdString();
    const json body = request.jsonBody();
    const std::optional<std::string> name = textAt(body, "name");
    // The name is required even when only the icon or the color changes.
    if (!name || name->empty())
        return failure(400, "Name the collection.");
    const std::string workspace = workspaceOf(request);
    json collections = listOf(workspace);
    for (json &collection : collections) {
        if (collection.value("uuid", "") != uuid)
            continue;
        // A collection without "can_edit" counts as editable. The refusal returns before anything
        // is stored, so the revision stays as it was.
        if (collection.value("can_edit", true) == false)
            return failure(403, "Only the collection owner or an allowed workspace role can edit this collection.");
        collection["name"] = *name;
        // An icon or color missing from the body keeps its present value; the fixed default
        // applies only when the collection has none either.
        collection["icon"] = textAt(body, "icon").value_or(collection.value("icon", "fa-folder"));
        collection["color"] = textAt(body, "color").value_or(collection.value("color", "slate"));
        store(workspace, collections);
        return Reply::json(200, {{"updated", true}, {"collections", collections}});
    }
    return failure(404, "Collection not found.");
}

void installCollectionRoutes(StandinServer &server, std::shared_ptr<DemoCollections> collections,
                             const HandlerWrap &wrap)
{
    serveWrapped(server, wrap, "GET", "/v1/collections",
                 [collections](const RecordedRequest &r) { return collections->listReply(r); });
    serveWrapped(server, wrap, "POST", "/api/collections",
                 [collections](const RecordedRequest &r) { return collections->createReply(r); });
    serveWrapped(server, wrap, "PATCH", "/api/collections/{id}",
                 [collections](const RecordedRequest &r) { return collections->editReply(r); });
}

} // namespace quendel::standin
