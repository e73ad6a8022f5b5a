// The drafts the settings window edits, made from the service's records.

#include "api/json/jsonparser.h"
#include "api/models/settingsresponse.h"
#include "api/models/workspaceautomationsettings.h"
#include "settings/settingsdraft.h"
#include "settings/workspaceautomationdraft.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quendel {
namespace {

using nlohmann::json;

json settingsJson(json profile, json preferences, json connections = json::object())
{
    return {{"code", 200},         {"profile", std::move(profile)}, {"preferences", std::move(preferences)},
            {"connections", std::move(connections)}, {"billing", json::object()}, {"options", json::object()}};
}

SettingsResponse settingsFrom(const json &body)
{
    return decodeJson<SettingsResponse>(QByteArray::fromStdString(body.dump()));
}

json calendar(const char *hash, bool selected)
{
    return {{"id", 1}, {"calendar_id_hash", hash}, {"selected", selected}};
}

TEST(SettingsDraft, IsMadeFromTheSettingsWithEmptyTextsForAbsentValues)
{
    const SettingsDraft draft = SettingsDraft::fromSettings(settingsFrom(settingsJson(
        {{"first_name", "Ada"}, {"last_name", "Lovelace"}},
        {{"auto_translate", true}, {"auto_summary", false}, {"subscribe", true}, {"data_region", "us"}})));
    EXPECT_EQ(draft.email, QString());
    EXPECT_EQ(draft.translationLanguage, QString());
    EXPECT_EQ(draft.firstName, QStringLiteral("Ada"));
    EXPECT_EQ(draft.lastName, QStringLiteral("Lovelace"));
    EXPECT_TRUE(draft.autoTranslate);
    EXPECT_FALSE(draft.autoSummary);
    EXPECT_TRUE(draft.subscribe);
    EXPECT_EQ(draft.dataRegion, QStringLiteral("us"));
}

TEST(SettingsDraft, ComparesTrimmedCanonicalTexts)
{
    SettingsDraft stored;
    stored.firstName = QStringLiteral("Ren\u00e9");
    stored.email = QStringLiteral("a@example.invalid");
    const struct {
        const char *name;
        std::function<void(SettingsDraft &)> edit;
        bool unchanged;
    } cases[] = {
        {"spaces around a name", [](SettingsDraft &d) { d.firstName = QStringLiteral("  Ren\u00e9\n"); }, true},
        {"a combining accent", [](SettingsDraft &d) { d.firstName = QStringLiteral("Rene\u0301"); }, true},
        {"spaces around the e-mail", [](SettingsDraft &d) { d.email = QStringLiteral(" a@example.invalid "); }, true},
        {"another name", [](SettingsDraft &d) { d.firstName = QStringLiteral("Rena"); }, false},
        {"a cleared e-mail", [](SettingsDraft &d) { d.email.clear(); }, false},
        {"a switch", [](SettingsDraft &d) { d.subscribe = true; }, false},
        {"another region", [](SettingsDraft &d) { d.dataRegion = QStringLiteral("us"); }, false},
    };
    for (const auto &testCase : cases) {
        SettingsDraft edited = stored;
        testCase.edit(edited);
        EXPECT_EQ(edited.normalized() == stored.normalized(), testCase.unchanged) << testCase.name;
    }
}

TEST(SettingsDraft, CalendarSelectionKeepsEachSelectedHashOnce)
{
    const struct {
        const char *name;
        json googleCalendar;
        QSet<QString> selection;
    } cases[] = {
        {"no accounts", json::object(), {}},
        {"accounts without calendars", {{"accounts", {{{"id", 1}, {"calendars", json::array()}}}}}, {}},
        {"one hash in two accounts, an empty hash, an unselected calendar",
         {{"accounts",
           {{{"id", 1}, {"calendars", {calendar("h1", true), calendar("", true), calendar("h2", false)}}},
            {{"id", 2}, {"calendars", {calendar("h1", true), calendar("h3", true)}}}}}},
         {QStringLiteral("h1"), QStringLiteral("h3")}},
    };
    for (const auto &testCase : cases) {
        const SettingsResponse settings =
            settingsFrom(settingsJson(json::object(), json::object(), {{"google_calendar", testCase.googleCalendar}}));
        EXPECT_EQ(settings.connections.googleCalendar.selectedCalendarIdHashes(), testCase.selection) << testCase.name;
    }
}

WorkspaceAutomationDraft automationFrom(json overrides, json inherited, json defaults = json::object())
{
    const json body{{"workspaceUUID", "w"}, {"defaults", defaults}, {"overrides", std::move(overrides)},
                    {"effective", defaults}, {"inherited", std::move(inherited)}};
    return WorkspaceAutomationDraft::fromSettings(
        decodeJson<WorkspaceAutomationSettingsResponse>(QByteArray::fromStdString(body.dump())));
}

TEST(WorkspaceAutomationDraft, InheritedBeatsAnOverrideAndAnAbsentOverrideIsOff)
{
    using O = WorkspaceBooleanOverride;
    const struct {
        const char *name;
        json overrides;
        json inherited;
        WorkspaceAutomationDraft expected;
    } cases[] = {
        {"inherited beside overrides",
         {{"translation_language", "fr"}, {"auto_translate", true}, {"auto_summary", false}},
         {{"translation_language", true}, {"auto_translate", true}, {"auto_summary", true}},
         {std::nullopt, O::Inherit, O::Inherit}},
        {"own values",
         {{"translation_language", "fr"}, {"auto_translate", true}, {"auto_summary", false}},
         {{"translation_language", false}, {"auto_translate", false}, {"auto_summary", false}},
         {QStringLiteral("fr"), O::Enabled, O::Disabled}},
        {"nothing overridden, nothing inherited",
         json::object(),
         {{"translation_language", false}, {"auto_translate", false}, {"auto_summary", false}},
         {std::nullopt, O::Disabled, O::Disabled}},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(automationFrom(testCase.overrides, testCase.inherited), testCase.expected) << testCase.name;

    const json inherited{{"translation_language", false}, {"auto_translate", false}, {"auto_summary", true}};
    EXPECT_EQ(automationFrom({{"auto_translate", true}}, inherited, {{"auto_summary", true}}),
              automationFrom({{"auto_translate", true}}, inherited, {{"auto_summary", false}, {"translation_language", "de"}}))
        << "defaults and effective values never reach the draft";
}

TEST(WorkspaceBooleanOverride, ReadsExactlyItsThreeRawValues)
{
    EXPECT_EQ(workspacebooleanoverride::fromRawValue(QStringLiteral("inherit")), WorkspaceBooleanOverride::Inherit);
    EXPECT_EQ(workspacebooleanoverride::fromRawValue(QStringLiteral("enabled")), WorkspaceBooleanOverride::Enabled);
    EXPECT_EQ(workspacebooleanoverride::fromRawValue(QStringLiteral("disabled")), WorkspaceBooleanOverride::Disabled);
    for (const char *other : {"Inherit", "", "on"})
        EXPECT_EQ(workspacebooleanoverride::fromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
}

} // namespace
} // namespace quendel
