#include "api/models/workspaceautomationsettings.h"

#include "api/json/jsonobject.h"
#include "api/json/lenientdecoding.h"

namespace quendel {

WorkspaceAutomationValues WorkspaceAutomationValues::decode(const JsonObject &object)
{
    WorkspaceAutomationValues values;
    values.translationLanguage = decodeLenientString(object, "translationLanguage");
    values.autoTranslate = decodeLenientBool(object, "autoTranslate").value_or(false);
    values.autoSummary = decodeLenientBool(object, "autoSummary").value_or(false);
    return values;
}

WorkspaceAutomationOverrides WorkspaceAutomationOverrides::decode(const JsonObject &object)
{
    WorkspaceAutomationOverrides overrides;
    overrides.translationLanguage = decodeLenientString(object, "translationLanguage");
    overrides.autoTranslate = decodeLenientBool(object, "autoTranslate");
    overrides.autoSummary = decodeLenientBool(object, "autoSummary");
    return overrides;
}

WorkspaceAutomationInheritance WorkspaceAutomationInheritance::decode(const JsonObject &object)
{
    WorkspaceAutomationInheritance inherited;
    inherited.translationLanguage = decodeLenientBool(object, "translationLanguage").value_or(true);
    inherited.autoTranslate = decodeLenientBool(object, "autoTranslate").value_or(true);
    inherited.autoSummary = decodeLenientBool(object, "autoSummary").value_or(true);
    return inherited;
}

WorkspaceAutomationSettingsResponse WorkspaceAutomationSettingsResponse::decode(const JsonObject &object)
{
    WorkspaceAutomationSettingsResponse response;
    response.workspaceUUID = object.requiredString("workspaceUUID");
    response.defaults = WorkspaceAutomationValues::decode(object.requiredObject("defaults"));
    response.overrides = WorkspaceAutomationOverrides::decode(object.requiredObject("overrides"));
    response.effective = WorkspaceAutomationValues::decode(object.requiredObject("effective"));
    response.inherited = WorkspaceAutomationInheritance::decode(object.requiredObject("inherited"));
    return response;
}

} // namespace quendel
