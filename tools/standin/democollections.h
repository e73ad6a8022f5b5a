#pragma once

#include "standin/demolibrary.h"

#include <QMutex>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

namespace quendel::standin {

/// The collections of the demo, kept per workspace (the "X-Workspace-UUID" header; none is the
/// personal workspace, whose list is the library's): the list on the API, create (POST) and edit
/// (PATCH with "name", "icon" and "color") on the web application's API, each change raising the
/// workspace's collections revision. Thread-safe.
class DemoCollections {
public:
    /// The team workspace of the demo's workspace list.
    static constexpr const char *teamWorkspace = "b2e4c6a8-1f3d-4e5b-8c7a-9d0e1f2a3b4c";

    explicit DemoCollections(std::shared_ptr<DemoLibrary> library);

    /// The workspace a request speaks for: its header, or "" for the personal workspace.
    static std::string workspaceOf(const RecordedRequest &request);

    /// The collections revision of `workspace`.
    qint64 revision(const std::string &workspace) const;
    /// Raises the collections revision of `workspace` (a transcript was sorted).
    void raiseRevision(const std::string &workspace);
    /// The collection `uuid` of `workspace`.
    std::optional<nlohmann::json> collection(const std::string &workspace, const std::string &uuid) const;

    Reply listReply(const RecordedRequest &request) const;
    Reply createReply(const RecordedRequest &request);
    Reply editReply(const RecordedRequest &request);

private:
    nlohmann::json listOf(const std::string &workspace) const;
    void store(const std::string &workspace, nlohmann::json collections);

    std::shared_ptr<DemoLibrary> m_library;
    mutable QMutex m_mutex;
    /// Every workspace but the personal one.
    std::map<std::string, nlohmann::json> m_workspaces;
    std::map<std::string, qint64> m_revisions;
    int m_created = 0;
};

/// Serves the collection routes of `collections` on `server`, each handler passed through `wrap`.
void installCollectionRoutes(StandinServer &server, std::shared_ptr<DemoCollections> collections,
                             const HandlerWrap &wrap = {});

} // namespace quendel::standin
