/*
 * Checks how a billing reply becomes typed records: which values survive, which keys stay as sent
 * and which malformed replies are refused. One complete reply is built as a JSON tree, and both
 * tests pass it through a helper that writes it out as text and decodes that text. The first test
 * decodes the reply unchanged and reads the members back. The second edits a new copy for each
 * case and asks only whether decoding throws.
 */
#include "api/json/json.h"
#include "api/models/billingsnapshot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <functional>

using namespace quendel;

namespace {

// A complete plans listing; each case changes one member of it.
nlohmann::json snapshot()
{
    // In nlohmann's brace syntax a list becomes an object only when each element is a pair
    // starting with a string; otherwise it becomes an array. The additional braces around the plan
    // and the blocked recording therefore make one-element arrays, and dropping a pair would
    // change the shape.
    return {
        {"plans",
         {{{"id", "pro"},
           {"name", "Pro"},
           {"limits", {{"voice_seconds", 72000}, {"ai_units", 500}}},
           {"features", {{"enhanced_transcription", true}}},
           {"prices", {{"EUR", {{"year", 9600}}}}},
           {"seat_quantity", 1},
           {"apple_products", {{"month", "pro.month"}}}}}},
        {"usage",
         {{"plan", "pro"},
          {"provider", "stripe"},
          {"billing_provider", "stripe"},
          {"workspace_type", "personal"},
          {"can_manage_billing", true},
          {"can_open_billing_portal", false},
          {"used", 10},
          {"limit", 100},
          {"ai_used", 1},
          {"ai_limit", 5},
          {"usage_period_end", 1767225600.5},
          {"period_end", 1767225600},
          {"cancel_at_period_end", 1},
          {"seat_quantity", 1},
          {"required_seat_quantity", 1},
          {"features", {{"auto_summary", false}}},
          {"currency", "USD"},
          {"billing_interval", "month"}}},
        {"account_uuid", "acc"},
        {"workspace_uuid", "ws"},
        {"blocked_recordings", {{{"id", "u1"}, {"title", "Standup"}}}},
    };
}

BillingSnapshot decodeSnapshot(const nlohmann::json &json)
{
    // Dumping to text first makes the decoder parse bytes, as it would for a real reply.
    return decodeJson<BillingSnapshot>(QByteArray::fromStdString(json.dump()));
}

TEST(BillingSnapshot, KeepsMapKeysAsSentAndReadsEveryMember)
{
    const BillingSnapshot decoded = decodeSnapshot(snapshot());

    // ASSERT stops the test here, because indexing an empty list below would be out of range.
    ASSERT_EQ(decoded.plans.size(), 1);
    const BillingPlan &plan = decoded.plans[0];
    EXPECT_EQ(plan.limits.value(QStringLiteral("voice_seconds")), 72000);
    // Member names are matched across naming styles, but keys of a map are data and must not be
    // rewritten.
    EXPECT_FALSE(plan.limits.contains(QStringLiteral("voiceSeconds")));
    EXPECT_TRUE(plan.features.value(QStringLiteral("enhanced_transcription")));
    EXPECT_EQ(plan.prices.value(QStringLiteral("EUR")).value(QStringLiteral("year")), 9600);
    // A price that was not sent stays absent instead of appearing as 0.
    EXPECT_FALSE(plan.prices.value(QStringLiteral("EUR")).contains(QStringLiteral("month")));
    EXPECT_EQ(plan.appleProducts.value(QStringLiteral("month")), QStringLiteral("pro.month"));
    EXPECT_EQ(decoded.usage.cancelAtPeriodEnd, 1);
    // Half a second is exact in a double, so plain equality works.
    EXPECT_EQ(decoded.usage.usagePeriodEnd, 1767225600.5);
    EXPECT_EQ(decoded.usage.workspaceName, std::nullopt);
    EXPECT_EQ(decoded.usage.pendingChange, std::nullopt);
    EXPECT_TRUE(decoded.usage.features.contains(QStringLiteral("auto_summary")));
    EXPECT_EQ(decoded.accountUuid, QStringLiteral("acc"));
    ASSERT_EQ(decoded.blockedRecordings.size(), 1);
    EXPECT_EQ(decoded.blockedRecordings[0].reason, std::nullopt);
}

TEST(BillingSnapshot, StrictKindsAndRequiredMembers)
{
    const struct {
        const char *name;
        // Edits the tree in place before it is decoded.
        std::function<void(nlohmann::json &)> change;
        bool decodes;
    } cases[] = {
        {"optional members null", [](auto &j) { j["usage"]["workspace_name"] = nullptr; j["usage"]["pending_change"] = nullptr; }, true},
        {"pending change present", [](auto &j) { j["usage"]["pending_change"] = {{"effective_at", 5}}; }, true},
        {"pending change without its time", [](auto &j) { j["usage"]["pending_change"] = nlohmann::json::object(); }, false},
        {"no blocked recordings", [](auto &j) { j["blocked_recordings"] = nlohmann::json::array(); }, true},
        {"blocked recordings missing", [](auto &j) { j.erase("blocked_recordings"); }, false},
        {"cancel at period end as a flag", [](auto &j) { j["usage"]["cancel_at_period_end"] = true; }, false},
        {"recording without title", [](auto &j) { j["blocked_recordings"][0].erase("title"); }, false},
        {"flag given as a number", [](auto &j) { j["usage"]["can_manage_billing"] = 1; }, false},
        {"price that is not whole", [](auto &j) { j["plans"][0]["prices"]["EUR"]["year"] = 96.5; }, false},
        {"feature that is not a flag", [](auto &j) { j["plans"][0]["features"]["auto_summary"] = "yes"; }, false},
        {"plan without limits", [](auto &j) { j["plans"][0].erase("limits"); }, false},
        {"workspace uuid missing", [](auto &j) { j.erase("workspace_uuid"); }, false},
    };
    for (const auto &testCase : cases) {
        // Built anew each time, so one case's edit cannot reach the next.
        nlohmann::json json = snapshot();
        testCase.change(json);
        if (testCase.decodes)
            EXPECT_NO_THROW(decodeSnapshot(json)) << testCase.name;
        else
            EXPECT_THROW(decodeSnapshot(json), DecodingError) << testCase.name;
    }
}

} // namespace
