#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

struct WorkspaceAutomationSettingsResponse;

/// A member's setting in an organization workspace: follow the workspace, or the member's own on or off.
enum class WorkspaceBooleanOverride { Inherit, Enabled, Disabled };

namespace workspacebooleanoverride {

/// Inherit, Enabled, Disabled.
const QList<WorkspaceBooleanOverride> &allCases();
/// "inherit", "enabled" or "disabled".
QString rawValue(WorkspaceBooleanOverride value);
/// Exactly one of the three raw values (case-sensitive), else none.
std::optional<WorkspaceBooleanOverride> fromRawValue(const QString &text);

} // namespace workspacebooleanoverride

/// The member's automation overrides in the selected organization workspace.
struct WorkspaceAutomationDraft {
    /// None when the member follows the workspace's language.
    std::optional<QString> translationLanguage;
    WorkspaceBooleanOverride autoTranslate = WorkspaceBooleanOverride::Inherit;
    WorkspaceBooleanOverride autoSummary = WorkspaceBooleanOverride::Inherit;

    /// Reads only what is inherited and overridden: an inherited setting follows the workspace
    /// whatever override is sent beside it, and a setting neither inherited nor overridden is off.
    static WorkspaceAutomationDraft fromSettings(const WorkspaceAutomationSettingsResponse &settings);

    bool operator==(const WorkspaceAutomationDraft &) const = default;
};

} // namespace quendel
