#pragma once

#include <QString>
#include <optional>

namespace quendel {

class JsonObject;

/// One set of a workspace's processing settings. Unreadable values take the defaults.
struct WorkspaceAutomationValues {
    std::optional<QString> translationLanguage;
    bool autoTranslate = false;
    bool autoSummary = false;

    static WorkspaceAutomationValues decode(const JsonObject &object);
    bool operator==(const WorkspaceAutomationValues &) const = default;
};

/// The member's own choices; absent means no override.
struct WorkspaceAutomationOverrides {
    std::optional<QString> translationLanguage;
    std::optional<bool> autoTranslate;
    std::optional<bool> autoSummary;

    static WorkspaceAutomationOverrides decode(const JsonObject &object);
    bool operator==(const WorkspaceAutomationOverrides &) const = default;
};

/// Per setting, whether the member's value comes from the organization's defaults (true unless said otherwise).
struct WorkspaceAutomationInheritance {
    bool translationLanguage = true;
    bool autoTranslate = true;
    bool autoSummary = true;

    static WorkspaceAutomationInheritance decode(const JsonObject &object);
    bool operator==(const WorkspaceAutomationInheritance &) const = default;
};

/// The reply of GET "workspaces/{uuid}/member-overrides": the organization's defaults, the member's
/// overrides, what is in force, and what is inherited. Every key is required.
struct WorkspaceAutomationSettingsResponse {
    QString workspaceUUID;
    WorkspaceAutomationValues defaults;
    WorkspaceAutomationOverrides overrides;
    WorkspaceAutomationValues effective;
    WorkspaceAutomationInheritance inherited;

    static WorkspaceAutomationSettingsResponse decode(const JsonObject &object);
};

} // namespace quendel
