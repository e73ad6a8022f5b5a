/*
 * Turns the server's pair of inherited flags and own overrides into a draft with one value per
 * setting, and maps the three-way choice to and from its text form. The draft is a plain value
 * that can be compared with another to detect edits.
 */
#include "settings/workspaceautomationdraft.h"

#include "api/models/workspaceautomationsettings.h"

namespace quendel {

namespace workspacebooleanoverride {

const QList<WorkspaceBooleanOverride> &allCases()
{
    static const QList<WorkspaceBooleanOverride> cases{WorkspaceBooleanOverride::Inherit,
                                                       WorkspaceBooleanOverride::Enabled,
                                                       WorkspaceBooleanOverride::Disabled};
    return cases;
}

QString rawValue(WorkspaceBooleanOverride value)
{
    switch (value) {
    case WorkspaceBooleanOverride::Inherit: return QStringLiteral("inherit");
    case WorkspaceBooleanOverride::Enabled: return QStringLiteral("enabled");
    case WorkspaceBooleanOverride::Disabled: return QStringLiteral("disabled");
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

std::optional<WorkspaceBooleanOverride> fromRawValue(const QString &text)
{
    // Searches through rawValue(), so both directions share one table. "enabled" gives Enabled,
    // while "Enabled" or an empty text gives none.
    for (WorkspaceBooleanOverride value : allCases())
        if (rawValue(value) == text)
            return value;
    return std::nullopt;
}

} // namespace workspacebooleanoverride

namespace {

// The inherited flag wins over an own value sent with it: (true, false) gives Inherit, (false,
// true) gives Enabled, and (false, none) gives Disabled.
WorkspaceBooleanOverride override(bool inherited, std::optional<bool> own)
{
    if (inherited)
        return WorkspaceBooleanOverride::Inherit;
    return own.value_or(false) ? WorkspaceBooleanOverride::Enabled : WorkspaceBooleanOverride::Disabled;
}

} // namespace

WorkspaceAutomationDraft WorkspaceAutomationDraft::fromSettings(const WorkspaceAutomationSettingsResponse &settings)
{
    WorkspaceAutomationDraft draft;
    // An inherited language leaves the draft at none, whatever override is present; otherwise the
    // override is taken over as it is.
    if (!settings.inherited.translationLanguage)
        draft.translationLanguage = settings.overrides.translationLanguage;
    draft.autoTranslate = override(settings.inherited.autoTranslate, settings.overrides.autoTranslate);
    draft.autoSummary = override(settings.inherited.autoSummary, settings.overrides.autoSummary);
    return draft;
}

} // namespace quendel
