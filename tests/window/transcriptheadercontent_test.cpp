// The header's collection chip and speaker count.

#include "window/transcriptheadercontent.h"

#include <gtest/gtest.h>

namespace quendel {
namespace {

// The name also serves as the uuid, so collections in one list are distinct only while their names
// are.
TranscriptCollection collection(const char *name, bool isDefault, const char *icon = "fa-folder")
{
    TranscriptCollection made;
    made.uuid = QString::fromUtf8(name);
    made.name = QString::fromUtf8(name);
    made.isDefault = isDefault;
    made.icon = QString::fromUtf8(icon);
    return made;
}

TEST(TranscriptHeaderContentTest, TheChipShowsThePrimaryCollectionAndCountsTheOthers)
{
    const CollectionChipContent none = collectionChipContent({});
    EXPECT_EQ(none.title, QStringLiteral("Uncategorized"));
    EXPECT_EQ(none.symbolName, QStringLiteral("archivebox"));
    EXPECT_FALSE(none.extraCount);
    EXPECT_TRUE(none.helpText.isEmpty());

    // The default collection comes first in the list but is passed over for the title, which goes
    // to A, the first one that isn't default. Three collections less the one shown gives "+2", and
    // the help text names all three in list order.
    const CollectionChipContent spread =
        collectionChipContent({collection("Inbox", true), collection("A", false), collection("B", false)});
    EXPECT_EQ(spread.title, QStringLiteral("A"));
    EXPECT_FALSE(spread.uncategorized);
    EXPECT_EQ(spread.extraCount, QStringLiteral("+2"));
    EXPECT_EQ(spread.helpText, QStringLiteral("Inbox, A, B"));

    // With default collections only, the title falls back to the one used for an empty list. The
    // count is still the list's size less one, so two collections give "+1". A blank name gets a
    // substitute in the help text.
    const CollectionChipContent defaults = collectionChipContent({collection("Inbox", true), collection(" ", true)});
    EXPECT_EQ(defaults.title, QStringLiteral("Uncategorized"));
    EXPECT_EQ(defaults.extraCount, QStringLiteral("+1"));
    EXPECT_EQ(defaults.helpText, QStringLiteral("Inbox, Untitled collection"));
}

TEST(TranscriptHeaderContentTest, SpeakersDifferingOnlyInCaseOrSpacesCountOnce)
{
    // Trimming and ignoring case make the first two one speaker, and the missing name doesn't
    // count, which leaves Alice and Bob.
    const QList<TranscriptUtterance> utterances{{QStringLiteral(" Alice"), {}, {}, {}},
                                                {QStringLiteral("alice"), {}, {}, {}},
                                                {QString(), {}, {}, {}},
                                                {QStringLiteral("Bob "), {}, {}, {}}};
    EXPECT_EQ(distinctSpeakerCount(utterances), 2);
    EXPECT_EQ(distinctSpeakerCount({{QStringLiteral("  "), {}, {}, {}}}), 0);
}

} // namespace
} // namespace quendel
