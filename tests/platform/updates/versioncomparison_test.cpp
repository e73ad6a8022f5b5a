/*
 * Checks version ordering from a table of pairs, each compared in both directions. The
 * parameterised test turns every row into a case of its own, so adding a rule means adding a row.
 */
#include "platform/updates/versioncomparison.h"

#include <gtest/gtest.h>

namespace quendel {
namespace {

// The rule, one row per case: numbers compare as numbers, letters mark a pre-release, trailing
// zeros change nothing.
struct Case {
    const char *first;
    const char *second;
    // How `first` stands to `second`: "1.10" against "1.9" is Newer.
    VersionOrder expected;
};

class VersionComparisonTest : public ::testing::TestWithParam<Case> {};

TEST_P(VersionComparisonTest, OrdersBothWays)
{
    const auto &c = GetParam();
    const auto first = QString::fromLatin1(c.first);
    const auto second = QString::fromLatin1(c.second);
    EXPECT_EQ(compareVersions(first, second), c.expected) << c.first << " vs " << c.second;
    // Swapping the arguments must swap Older and Newer and leave Same, so a comparison that
    // favours one side fails even if the first check passes.
    const auto reversed = c.expected == VersionOrder::Older ? VersionOrder::Newer
        : c.expected == VersionOrder::Newer                 ? VersionOrder::Older
                                                            : VersionOrder::Same;
    EXPECT_EQ(compareVersions(second, first), reversed) << c.second << " vs " << c.first;
}

// Several rows fail under simpler rules. As text, "1.10" sorts before "1.9" and "1.0b10" before
// "1.0b2". The twenty-digit pair exceeds 64 bits, so parsing into an integer would lose the
// difference in the last digit. "1.0.1" against "1.0" shows that only zeros may be ignored at the
// end, and an empty version is older than "1" but equal to another empty one.
INSTANTIATE_TEST_SUITE_P(Rule, VersionComparisonTest,
                         ::testing::Values(Case{"1.10", "1.9", VersionOrder::Newer},
                                           Case{"41", "42", VersionOrder::Older},
                                           Case{"1.4", "1.4", VersionOrder::Same},
                                           Case{"1.0", "1.0.0", VersionOrder::Same},
                                           Case{"1.0.1", "1.0", VersionOrder::Newer},
                                           Case{"1.0b1", "1.0", VersionOrder::Older},
                                           Case{"1.0b2", "1.0b10", VersionOrder::Older},
                                           Case{"1.0a1", "1.0b1", VersionOrder::Older},
                                           Case{"2.0", "10.0", VersionOrder::Older},
                                           Case{"007", "7", VersionOrder::Same},
                                           Case{"99999999999999999999", "99999999999999999998", VersionOrder::Newer},
                                           Case{"", "1", VersionOrder::Older},
                                           Case{"", "", VersionOrder::Same}));

} // namespace
} // namespace quendel
