// The Automation, Collection Sharing, Verified Domains, Audit History, Trash and Plan and Usage
// pages as builders.

#include "pagetesting.h"

#include "workspaceadmin/auditpage.h"
#include "workspaceadmin/automationpage.h"
#include "workspaceadmin/billingpage.h"
#include "workspaceadmin/domainspage.h"
#include "workspaceadmin/sharingpage.h"
#include "workspaceadmin/trashpage.h"

#include <QLocale>
#include <QScopeGuard>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

QString fieldValue(const WorkspaceAdminAction &action, const char *id)
{
    for (const auto &field : action.fields)
        if (field.id == QLatin1String(id))
            return field.value;
    return QStringLiteral("<missing>");
}

const WorkspaceAdminPageSection *section(const WorkspaceAdminPageContent &content, const char *header)
{
    for (const auto &candidate : content)
        if (candidate.header == QLatin1String(header))
            return &candidate;
    return nullptr;
}

} // namespace

TEST(AutomationPageTest, RowsAndInitialFieldsFollowTheThreeSettingsObjects)
{
    const auto input = pageInput("owner", {{"automation", R"({
        "effective": {"translation_language": "de", "auto_translate": "1", "auto_summary": "true", "auto_sort_review_mode": "always"},
        "defaults": {"auto_summary": true},
        "overrides": {"auto_summary": false, "auto_sort_review_mode": "sometimes"}})"},
                                           {"languages", R"({"fr":"Français","de":"Deutsch","en":"English"})"}});
    const auto content = automationpage::build(input);
    ASSERT_EQ(content.size(), 3);
    EXPECT_EQ(labelledValues(*section(content, "Effective Settings")),
              strings({"Translation language=Deutsch", "Auto translate=On", "Auto summary=Off",
                       "Automatically sort transcripts=Off", "Allow sorting to expand sharing=Off",
                       "Review proposed collections=Always"}));
    EXPECT_EQ(labelledValues(*section(content, "Organization Defaults")),
              strings({"Translation language=None", "Auto translate=Off", "Auto summary=On",
                       "Automatically sort transcripts=Off", "Allow sorting to expand sharing=Off",
                       "Review proposed collections=Only when already categorized"}));
    EXPECT_EQ(labelledValues(*section(content, "Your Overrides")),
              strings({"Translation language=Use organization default", "Auto translate=Use organization default",
                       "Auto summary=Off", "Automatically sort transcripts=Use organization default",
                       "Allow sorting to expand sharing=Use organization default",
                       "Review proposed collections=Use organization default"}));

    const WorkspaceAdminAction overrides = automationpage::editAction(input, true);
    EXPECT_EQ(overrides.path, QStringLiteral("workspaces/w-1/member-overrides"));
    EXPECT_EQ(fieldValue(overrides, "translation_language"), QStringLiteral("__inherit__"));
    EXPECT_EQ(fieldValue(overrides, "auto_translate"), QStringLiteral("__inherit__"));
    EXPECT_EQ(fieldValue(overrides, "auto_summary"), QStringLiteral("__off__"));
    EXPECT_EQ(fieldValue(overrides, "auto_sort_review_mode"), QStringLiteral("sometimes"));
    EXPECT_EQ(overrides.fields.first().choices,
              choices({{"__inherit__", "Use organization default"}, {"de", "Deutsch"}, {"en", "English"}, {"fr", "Français"}}));
    // All six keys go out; the unknown mode goes back unchanged.
    EXPECT_EQ(initialBody(overrides), QByteArray(R"({"auto_sort_allow_sharing":null,"auto_sort_collections":null,)"
                                                 R"("auto_sort_review_mode":"sometimes","auto_summary":false,)"
                                                 R"("auto_translate":null,"translation_language":null})"));

    const WorkspaceAdminAction defaults = automationpage::editAction(input, false);
    EXPECT_EQ(defaults.path, QStringLiteral("workspaces/w-1/defaults"));
    EXPECT_EQ(fieldValue(defaults, "auto_translate"), QStringLiteral("__off__"));
    EXPECT_EQ(fieldValue(defaults, "auto_sort_review_mode"), QStringLiteral("manual_only"));
    EXPECT_EQ(defaults.fields.first().choices.first(), qMakePair(QString(), QStringLiteral("None")));
    EXPECT_EQ(defaults.fields.at(1).choices, choices({{"__on__", "On"}, {"__off__", "Off"}}));

    const WorkspaceAdminAction clear = automationpage::useOrganizationDefaultsAction(input);
    EXPECT_EQ(clear.method + ' ' + clear.path.toUtf8(), QByteArray("DELETE workspaces/w-1/member-overrides"));
    EXPECT_EQ(initialBody(clear), QByteArray("{}"));
    EXPECT_FALSE(clear.confirmation);

    // A member sees the effective settings and their overrides, with both buttons.
    const auto member = automationpage::build(pageInput("member", {}));
    ASSERT_EQ(member.size(), 2);
    EXPECT_EQ(buttonTitles(member), strings({"Edit Your Overrides", "Use Organization Defaults"}));
    EXPECT_EQ(member.first().rows.last().value, QStringLiteral("Only when already categorized"));
}

TEST(SharingPageTest, DefaultAndCollectionRowsCarryPersonalActions)
{
    const auto input = pageInput("member", {{"sharing_default", R"({"share_all_collections":"1"})"},
                                            {"collections", R"([
        {"uuid":"c1","name":"Notes","sharing":{"effective_shared":true,"inherited":true}},
        {"uuid":"c2","name":"Calls","sharing":{"effective_shared":false,"inherited":false}},
        {"name":"Nameless"}])"}});
    const auto content = sharingpage::build(input, QStringLiteral("Acme"));
    EXPECT_EQ(labelledValues(content.first()), strings({"Share current and future collections=On"}));
    EXPECT_EQ(buttonTitles(content), strings({"Change Sharing Default", "Stop Sharing@c1", "Share Collection@c2", "Use Default@c2"}));
    EXPECT_EQ(content.at(1).rows.at(0).captions, strings({"Shared"}));
    EXPECT_EQ(content.at(1).rows.at(1).captions, strings({"Private"}));

    const WorkspaceAdminAction stop = actionOf(content, QStringLiteral("Stop Sharing"), QStringLiteral("c1"));
    EXPECT_EQ(stop.method + ' ' + stop.path.toUtf8(), QByteArray("PATCH collections/c1/sharing"));
    EXPECT_EQ(initialBody(stop), QByteArray(R"({"organization_workspace_uuid":"w-1","shared":false})"));
    EXPECT_EQ(stop.message, QStringLiteral("Notes \u2192 Acme"));
    const WorkspaceAdminAction useDefault = actionOf(content, QStringLiteral("Use Default"), QStringLiteral("c2"));
    EXPECT_EQ(useDefault.method, QByteArray("DELETE"));
    EXPECT_EQ(initialBody(useDefault), QByteArray(R"({"organization_workspace_uuid":"w-1"})"));
    const WorkspaceAdminAction change = actionOf(content, QStringLiteral("Change Sharing Default"));
    EXPECT_EQ(fieldValue(change, "share_all_collections"), QStringLiteral("__on__"));
    EXPECT_EQ(initialBody(change), QByteArray(R"({"organization_workspace_uuid":"w-1","share_all_collections":true})"));
    for (const auto &action : {stop, useDefault, change})
        EXPECT_TRUE(action.personal && !action.destinationChanges);

    struct Case {
        const char *value;
        const char *shown;
    };
    for (const Case &c : {Case{"1", "On"}, Case{"\"1\"", "On"}, Case{"\"true\"", "Off"}}) {
        const QByteArray data = QByteArray(R"({"share_all_collections":)") + c.value + '}';
        const auto rows = sharingpage::build(pageInput("member", {{"sharing_default", data.constData()}}), QStringLiteral("Acme"));
        EXPECT_EQ(rows.first().rows.first().value, QString::fromLatin1(c.shown)) << c.value;
    }
    const auto empty = sharingpage::build(pageInput("member", {{"collections", "[]"}}), QStringLiteral("Acme"));
    EXPECT_EQ(empty.at(1).notes, strings({"No personal collections"}));
}

TEST(DomainsPageTest, StatusDecidesAutojoinAndTheRecordIsSelectable)
{
    const auto content = domainspage::build(pageInput("admin", {{"domains", R"([
        {"uuid":"d1","domain":"a.example","verification_status":"pending","dns_record":{"name":"_q.a","value":"v1"}},
        {"uuid":"d2","domain":"b.example","verification_status":"verified","autojoin_enabled":1},
        {"uuid":"d3","domain":"c.example","verification_status":"Verified"}])"}}));
    EXPECT_EQ(buttonTitles(content),
              strings({"Add Domain", "Verify DNS@d1", "New TXT Value@d1", "Remove Domain@d1", "Verify DNS@d2",
                       "New TXT Value@d2", "Change Auto-join@d2", "Remove Domain@d2", "Verify DNS@d3", "New TXT Value@d3",
                       "Remove Domain@d3"}));
    const auto &rows = content.first().rows;
    EXPECT_EQ(rows.at(0).captions.first(), QStringLiteral("Pending"));
    EXPECT_EQ(rows.at(2).captions.first(), QStringLiteral("Verified"));
    EXPECT_EQ(rows.at(1).captions.at(1), QStringLiteral("Auto-join: On"));
    EXPECT_EQ(rows.at(0).selectable, (QList<QPair<QString, QString>>{{QStringLiteral("TXT name"), QStringLiteral("_q.a")},
                                                                     {QStringLiteral("TXT value"), QStringLiteral("v1")}}));

    const WorkspaceAdminAction autojoin = actionOf(content, QStringLiteral("Change Auto-join"), QStringLiteral("d2"));
    EXPECT_EQ(autojoin.path, QStringLiteral("workspaces/w-1/domains/d2/autojoin"));
    EXPECT_EQ(fieldValue(autojoin, "enabled"), QStringLiteral("__on__"));
    EXPECT_EQ(WorkspaceAdminJSON::encode(workspaceadminform::requestBody(autojoin, values({{"enabled", QStringLiteral("__off__")}}), {})),
              QByteArray(R"({"enabled":false})"));
    const WorkspaceAdminAction remove = actionOf(content, QStringLiteral("Remove Domain"), QStringLiteral("d1"));
    EXPECT_FALSE(remove.confirmation);
    EXPECT_EQ(remove.message, QStringLiteral("a.example"));
    EXPECT_EQ(actionOf(content, QStringLiteral("Verify DNS"), QStringLiteral("d1")).path, QStringLiteral("workspaces/w-1/domains/d1/verify"));
    EXPECT_EQ(actionOf(content, QStringLiteral("New TXT Value"), QStringLiteral("d1")).path, QStringLiteral("workspaces/w-1/domains/d1/challenge"));
    EXPECT_EQ(actionOf(content, QStringLiteral("Add Domain")).path, QStringLiteral("workspaces/w-1/domains"));

    for (const char *domains : {"[]", "null"}) {
        const auto empty = domainspage::build(pageInput("admin", {{"domains", domains}}));
        EXPECT_EQ(buttonTitles(empty), strings({"Add Domain"}));
        EXPECT_EQ(empty.first().notes, strings({"No domains"}));
    }
}

TEST(AuditPageTest, RowsNameTheEventAndTargetInWordsAndShowOnlyWhatTheDataHolds)
{
    const auto input = pageInput("owner", {{"members", R"([{"user_uuid":"u1","first_name":"Ada","email":"a@x"}])"},
                                           {"audit", R"({"events":[
        {"event_uuid":"e1","event_type":"workspace.content.deleted_permanently","created_at":1712345678,"actor_user_uuid":"u1"},
        {"event_uuid":"e2","event_type":"member.left","created_at":0,"actor_user_uuid":"stranger"},
        {"event_uuid":"e3","event_type":"workspace.member.joined","created_at":-5,"target_type":"personal_workspace","target_identifier":"p-1"},
        {"event_uuid":"e4","event_type":"x","created_at":"2024-01-01T00:00:00Z"},
        {"event_uuid":"e5","event_type":"workspace.member.removed","target_type":"user","target_identifier":"u1"},
        {"event_uuid":"e6","event_type":"workspace.defaults.updated","target_type":"workspace","target_identifier":"w-1"},
        {"event_uuid":"e7","event_type":"workspace.invitation.created","target_type":"invitation","target_identifier":"i-9"}],
        "next_cursor":""})"},
                                           {"workspace", R"({"uuid":"w-1","name":"Acme"})"}});
    const auto content = auditpage::build(input, {}, {}, {}, false);
    const auto &rows = section(content, "Events")->rows;
    ASSERT_EQ(rows.size(), 7);
    // Known types read as the Event picker words them; unknown ones are humanised.
    EXPECT_EQ(rows.at(0).title, QStringLiteral("Content permanently deleted"));
    EXPECT_EQ(rows.at(0).captions.size(), 2);
    EXPECT_EQ(rows.at(0).captions.at(1), QStringLiteral("Ada"));
    EXPECT_EQ(rows.at(1).title, QStringLiteral("Member \u00B7 Left"));
    EXPECT_EQ(rows.at(2).title, QStringLiteral("Member joined"));
    EXPECT_TRUE(rows.at(1).captions.isEmpty());
    EXPECT_TRUE(rows.at(2).captions.isEmpty());
    EXPECT_EQ(rows.at(2).selectable.first().second, QStringLiteral("Personal Workspace: p-1"));
    EXPECT_TRUE(rows.at(3).captions.isEmpty());
    // A member and this workspace are named; an invitation has no name and keeps its identifier.
    EXPECT_EQ(rows.at(4).selectable.first().second, QStringLiteral("User: Ada"));
    EXPECT_EQ(rows.at(5).selectable.first().second, QStringLiteral("Workspace: Acme"));
    EXPECT_EQ(rows.at(6).selectable.first().second, QStringLiteral("Invitation: i-9"));
    EXPECT_EQ(buttonTitles(content), strings({"Apply Filters"}));

    const auto &pickers = section(content, "Filters")->pickers;
    ASSERT_EQ(pickers.size(), 3);
    EXPECT_EQ(pickers.at(0).choices.size(), 26);
    EXPECT_TRUE(pickers.at(0).choices.contains(qMakePair(QStringLiteral("workspace.content.deleted_permanently"),
                                                         QStringLiteral("Content permanently deleted"))));
    EXPECT_EQ(pickers.at(1).choices, choices({{"", "All actors"}, {"u1", "Ada"}}));
    EXPECT_EQ(pickers.at(2).choices.last(), qMakePair(QStringLiteral("personal_workspace"), QStringLiteral("Personal Workspace")));

    const auto noMembers = auditpage::build(pageInput("owner", {{"members", "[]"}}), {}, {}, {}, false);
    EXPECT_EQ(section(noMembers, "Filters")->pickers.at(1).choices, choices({{"", "All actors"}}));
    EXPECT_EQ(section(noMembers, "Events")->notes, strings({"No events match these filters."}));
}

TEST(AuditPageTest, LoadOlderEventsFollowsTheCursorAndTheLoading)
{
    struct Case {
        const char *audit;
        bool loading;
        bool shown;
        bool enabled;
    };
    const Case cases[] = {
        {R"({"events":[]})", false, false, false},
        {R"({"events":[],"next_cursor":null})", false, false, false},
        {R"({"events":[],"next_cursor":""})", false, false, false},
        {R"({"events":[],"next_cursor":1712345678901})", false, true, true},
        {R"({"events":[],"next_cursor":"c2"})", true, true, false},
    };
    for (const Case &c : cases) {
        const auto content = auditpage::build(pageInput("owner", {{"audit", c.audit}}), {}, {}, {}, c.loading);
        const auto &buttons = section(content, "Events")->buttons;
        EXPECT_EQ(!buttons.isEmpty(), c.shown) << c.audit;
        if (!buttons.isEmpty()) {
            EXPECT_EQ(buttons.first().enabled, c.enabled) << c.audit;
        }
    }
}

TEST(TrashPageTest, PurgingItemsHaveNoButtonsAndActionsCarryTheResource)
{
    const auto content = trashpage::build(pageInput("admin", {{"trash", R"([
        {"uuid":"r1","title":"Plan","resource_type":"transcript","purge_after":1767225600,"purge_in_progress":true},
        {"uuid":"r2","title":"Old","purge_after":0,"purge_in_progress":"1"},
        {"uuid":"r3","title":"Kept","purge_after":"2026-01-01T00:00:00Z","purge_in_progress":"true","resource_type":"collection"}])"}}));
    EXPECT_EQ(buttonTitles(content), strings({"Restore@r3", "Delete Permanently@r3"}));
    const auto &rows = content.first().rows;
    EXPECT_EQ(rows.at(0).captions.size(), 2);
    EXPECT_TRUE(rows.at(0).captions.first().startsWith(QStringLiteral("Scheduled deletion: ")));
    EXPECT_EQ(rows.at(0).captions.last(), QStringLiteral("Deletion in progress"));
    EXPECT_EQ(rows.at(1).captions, strings({"Deletion in progress"}));
    EXPECT_TRUE(rows.at(2).captions.isEmpty());

    const WorkspaceAdminAction restore = actionOf(content, QStringLiteral("Restore"), QStringLiteral("r3"));
    EXPECT_EQ(restore.method + ' ' + restore.path.toUtf8(), QByteArray("POST workspaces/w-1/trash/restore"));
    EXPECT_EQ(initialBody(restore), QByteArray(R"({"resource_type":"collection","resource_uuid":"r3"})"));
    const WorkspaceAdminAction purge = actionOf(content, QStringLiteral("Delete Permanently"), QStringLiteral("r3"));
    EXPECT_EQ(purge.method + ' ' + purge.path.toUtf8(), QByteArray("DELETE workspaces/w-1/trash/r3"));
    EXPECT_FALSE(workspaceadminform::canSubmit(purge, {}, QStringLiteral("r")));
    EXPECT_TRUE(workspaceadminform::canSubmit(purge, {}, QStringLiteral("R3")));
    EXPECT_EQ(initialBody(purge, QStringLiteral("R3")), QByteArray(R"({"confirmation":"R3","resource_type":"collection"})"));
    const auto untyped = trashpage::deletePermanentlyAction(pageInput("admin", {}), json(R"({"uuid":"r4"})"));
    EXPECT_EQ(initialBody(untyped, QStringLiteral("r4")), QByteArray(R"({"confirmation":"r4","resource_type":null})"));

    const auto empty = trashpage::build(pageInput("admin", {{"trash", "[]"}}));
    EXPECT_EQ(empty.first().notes, strings({"Deleted organization content can be restored for 30 days.", "Trash is empty"}));
}

TEST(BillingPageTest, UsageMinutesPlanRowsAndTheBillingLink)
{
    struct Minutes {
        const char *seconds;
        const char *shown;
    };
    for (const Minutes &m : {Minutes{"5400", "90"}, Minutes{"90", "1.5"}, Minutes{"100", "1.7"}, Minutes{"0", "0"},
                             Minutes{"null", "\u2014"}, Minutes{"\"60\"", "\u2014"}, Minutes{"7500000", "125,000"}})
        EXPECT_EQ(billingpage::formatUsageMinutes(json(m.seconds)), QString::fromUtf8(m.shown)) << m.seconds;
    {
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(billingpage::formatUsageMinutes(json("90")), QStringLiteral("1,5"));
    }

    const QUrl web(QStringLiteral("https://quendel.example"));
    struct Link {
        const char *value;
        bool shown;
    };
    for (const Link &l : {Link{"\"1\"", true}, Link{"true", true}, Link{"\"true\"", false}, Link{"2", false}}) {
        const QByteArray subscription = QByteArray(R"({"status":"ACTIVE","can_manage_billing":)") + l.value + '}';
        const auto content = billingpage::build(pageInput("member", {{"subscription", subscription.constData()}}), web);
        EXPECT_EQ(content.size() == 3, l.shown) << l.value;
        EXPECT_EQ(labelledValues(content.first()).at(1), QStringLiteral("Status=Active"));
    }
    const auto address = billingpage::manageBillingURL(web, QStringLiteral("w-1"));
    ASSERT_TRUE(address);
    EXPECT_EQ(address->scheme(), QStringLiteral("https"));
    EXPECT_EQ(address->path(), QStringLiteral("/settings"));
    EXPECT_EQ(QUrlQuery(*address).queryItems(), (QList<QPair<QString, QString>>{{QStringLiteral("workspace_uuid"), QStringLiteral("w-1")}}));
    EXPECT_EQ(address->fragment(), QStringLiteral("billing"));

    const auto plan = billingpage::build(pageInput("member", {{"subscription", R"({"plan":"Team","status":"active","seat_quantity":4,
        "required_seat_quantity":5,"period_end":1798761600,"seat_sync_required":true})"},
                                                               {"usage", R"({"voice":{"used_seconds":5400},"ai":{"used":3,"limit":10}})"}}),
                                         web);
    const QStringList rows = labelledValues(plan.first());
    EXPECT_EQ(rows.mid(0, 4), strings({"Plan=Team", "Status=Active", "Billed seats=4", "Required seats=5"}));
    EXPECT_TRUE(rows.at(4).startsWith(QStringLiteral("Period end=")));
    EXPECT_EQ(plan.first().notes.size(), 1);
    EXPECT_EQ(labelledValues(plan.at(1)), strings({"Voice minutes used=90", "Voice minutes available=\u2014", "AI actions used=3",
                                                   "AI action allowance=10"}));
}
