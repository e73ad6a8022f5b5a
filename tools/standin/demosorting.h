#pragma once

#include "standin/democollections.h"
#include "standin/demolibrary.h"

#include <QMutex>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

namespace quendel::standin {

/// Automatic sorting in the demo: the pending proposals of each workspace (a proposal waits
/// only once its transcript is in the library), their resolution (applying files the transcript
/// in the chosen collections and raises the collections revision; a stale revision answers 409),
/// and the sorting settings with the organization's defaults in the team workspace. Thread-safe.
class DemoSorting {
public:
    DemoSorting(std::shared_ptr<DemoLibrary> library, std::shared_ptr<DemoCollections> collections);

    /// Proposes `proposal` (with "id", "transcript_uuid", "transcript_title", "existing_collections",
    /// "proposed_collections") in `workspace` ("" for the personal one).
    void propose(const std::string &workspace, nlohmann::json proposal);
    /// Proposes collections for the demo library's transcript that arrives a minute after start.
    void proposeForLateDemoTranscript();

    Reply pendingReply(const RecordedRequest &request) const;
    Reply resolveReply(const RecordedRequest &request);
    Reply settingsReply(const RecordedRequest &request) const;
    Reply updateSettingsReply(const RecordedRequest &request);

private:
    struct Settings {
        nlohmann::json values;
        nlohmann::json inherited;
    };
    nlohmann::json settingsBody(const std::string &workspace) const;

    std::shared_ptr<DemoLibrary> m_library;
    std::shared_ptr<DemoCollections> m_collections;
    mutable QMutex m_mutex;
    std::map<std::string, nlohmann::json> m_proposals;
    std::map<std::string, Settings> m_settings;
};

/// Serves the sorting routes of `sorting` on `server`, each handler passed through `wrap`.
void installSortingRoutes(StandinServer &server, std::shared_ptr<DemoSorting> sorting, const HandlerWrap &wrap = {});

} // namespace quendel::standin
