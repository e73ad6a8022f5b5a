#pragma once

#include "standin/demolibrary.h"
#include "standin/standinserver.h"

#include <QMutex>
#include <nlohmann/json.hpp>

namespace quendel::standin {

/// The demo account's settings kept as state: its profile, preferences (with the data region it was
/// given), linked sign-in methods and picker choices (with a third region). A save applies the keys
/// it carries and answers the settings as saved; unlinking refuses the last linked sign-in method;
/// member overrides are kept per team workspace. Thread-safe.
class DemoSettings {
public:
    /// The demo account "demo@example.invalid", Demo User, Google and Apple linked, in `dataRegion`.
    explicit DemoSettings(QString dataRegion = QStringLiteral("us"));

    Reply settingsReply() const;
    Reply saveReply(const RecordedRequest &request);
    Reply unlinkReply(const RecordedRequest &request);
    Reply memberOverridesReply(const RecordedRequest &request) const;

    /// The stored state, for tests: {"profile", "preferences", "connections", "options"}.
    nlohmann::json state() const;
    /// Replaces one workspace's member overrides reply.
    void setMemberOverrides(const QString &workspaceUUID, nlohmann::json overrides);

private:
    nlohmann::json settingsLocked() const;

    mutable QMutex m_mutex;
    nlohmann::json m_profile;
    nlohmann::json m_preferences;
    nlohmann::json m_connections;
    nlohmann::json m_options;
    QHash<QString, nlohmann::json> m_overrides;
};

/// Serves `settings`: GET and POST "settings", the unlink, the member overrides (each through
/// `wrap` when given), and the web application's settings page "/settings" (open to anyone).
void installSettingsRoutes(StandinServer &server, std::shared_ptr<DemoSettings> settings, const HandlerWrap &wrap = {});

} // namespace quendel::standin
