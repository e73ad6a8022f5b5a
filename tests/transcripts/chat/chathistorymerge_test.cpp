/*
 * Checks how the service's copy of a chat and the stored copy become one list, and the two helpers
 * that read entry roles and compare prefixes. The merge cases run from a table: each result is
 * reduced to "role:text" keys for the comparison of content, and where it should equal one of the
 * inputs it is also compared with that list as a whole.
 */
#include "transcripts/chat/chathistorymerge.h"

#include <gtest/gtest.h>

namespace quendel {
namespace {

using Role = TranscriptChatMessage::Role;

TranscriptChatMessage user(const char *text)
{
    return TranscriptChatMessage::make(Role::User, QString::fromUtf8(text), false, QDateTime::currentDateTimeUtc());
}

TranscriptChatMessage assistant(const char *text)
{
    return TranscriptChatMessage::make(Role::Assistant, QString::fromUtf8(text), false, QDateTime::currentDateTimeUtc());
}

// Turns messages into strings such as "user:Q1". Ids and times are left out, because every call of
// user() or assistant() makes a new message and two with the same text are not equal objects.
QStringList keys(const TranscriptChatMessages &messages)
{
    QStringList result;
    for (const auto &message : messages)
        result.append(TranscriptChatMessage::roleName(message.role) + QLatin1Char(':') + message.text);
    return result;
}

// Stored and Service ask for a result equal to that input list. Mixed and None have no such list
// to compare with, so there the keys alone are checked.
enum class Source { Service, Stored, Mixed, None };

struct MergeCase {
    const char *name;
    TranscriptChatMessages service;
    TranscriptChatMessages stored;
    std::vector<const char *> expected;
    /// Whose message objects (ids) the result holds.
    Source source;
};

TEST(ChatHistoryMerge, MergesTheServiceCopyWithTheStoredChat)
{
    // The service's messages come first. In the seam case its last message and the first stored
    // one are both assistant:A1, so two and two messages give three. In the case after it the
    // service ends with A1b while the stored chat starts with Q1: nothing meets at the seam and
    // neither list begins with the other, so all four stay and Q1 appears twice. The empty service
    // list wins over a stored chat, whereas an empty stored list changes nothing.
    const MergeCase cases[] = {
        {"stored list holds the service's and more", {user("Q1"), assistant("A1")},
         {user("Q1"), assistant("A1"), user("Q2")}, {"user:Q1", "assistant:A1", "user:Q2"}, Source::Stored},
        {"service list holds the stored and more", {user("Q1"), assistant("A1")}, {user("Q1")},
         {"user:Q1", "assistant:A1"}, Source::Service},
        {"disjoint lists are joined", {user("Q1"), assistant("A1")}, {user("Q2")},
         {"user:Q1", "assistant:A1", "user:Q2"}, Source::Mixed},
        {"a message shared at the seam once", {user("Q1"), assistant("A1")}, {assistant("A1"), user("Q2")},
         {"user:Q1", "assistant:A1", "user:Q2"}, Source::Mixed},
        {"answers stored differently both stay", {user("Q1"), assistant("A1b")}, {user("Q1"), assistant("A1")},
         {"user:Q1", "assistant:A1b", "user:Q1", "assistant:A1"}, Source::Mixed},
        {"an empty service list empties the chat", {}, {user("Q1"), assistant("A1")}, {}, Source::None},
        {"nothing stored takes the service's", {user("Q1")}, {}, {"user:Q1"}, Source::Service},
    };
    for (const MergeCase &test : cases) {
        const TranscriptChatMessages merged = mergeChatMessageLists(test.service, test.stored);
        QStringList expected;
        for (const char *key : test.expected)
            expected.append(QString::fromUtf8(key));
        EXPECT_EQ(keys(merged), expected) << test.name;
        if (test.source == Source::Stored) {
            // The keys would match with either side's messages; this comparison tells whose
            // objects were kept.
            EXPECT_EQ(merged, test.stored) << test.name << ": keeps the stored ids";
        }
        if (test.source == Source::Service) {
            EXPECT_EQ(merged, test.service) << test.name << ": takes the service's ids";
        }
    }
}

TEST(ChatHistoryMerge, EntryRolesAreReadLeniently)
{
    // Case and surrounding spaces don't matter, and each role has more than one accepted name. An
    // unknown or empty role gives no value instead of falling back to one of the two.
    const std::pair<const char *, std::optional<Role>> cases[] = {
        {"user", Role::User},         {"  Human ", Role::User}, {"HUMAN", Role::User},
        {"assistant", Role::Assistant}, {"Quendel", Role::Assistant}, {" ai ", Role::Assistant},
        {"system", std::nullopt},     {"", std::nullopt},        {"bot", std::nullopt},
    };
    for (const auto &[role, expected] : cases)
        EXPECT_EQ(chatEntryRole(QString::fromUtf8(role)), expected) << role;
}

TEST(ChatHistoryMerge, PrefixComparesRoleAndTextOnly)
{
    // The messages passed as prefixes are made anew, so they match by role and text although they
    // are different objects. An empty prefix fits, the same text under another role doesn't, and a
    // prefix longer than the list doesn't either.
    const TranscriptChatMessages list = {user("Q1"), assistant("A1")};
    EXPECT_TRUE(chatMessagesHavePrefix(list, {}));
    EXPECT_TRUE(chatMessagesHavePrefix(list, {user("Q1")}));
    EXPECT_FALSE(chatMessagesHavePrefix(list, {assistant("Q1")}));
    EXPECT_FALSE(chatMessagesHavePrefix({user("Q1")}, list));
}

} // namespace
} // namespace quendel
