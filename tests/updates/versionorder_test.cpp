/*
 * Runs isOlderVersion() over a table of version pairs, one gtest case for each row, and prints
 * both pairs when a row fails.
 */
#include "updates/versionorder.h"

#include <gtest/gtest.h>

namespace quendel {
namespace {

// (display, build) pairs: the display version decides unless the two are the same.
struct Case {
    const char *firstDisplay;
    const char *firstBuild;
    const char *secondDisplay;
    const char *secondBuild;
    bool firstIsOlder;
};

class VersionOrderTest : public ::testing::TestWithParam<Case> {};

// Older is strict: two identical pairs must give false, as the row with 1.4 (42) on both sides
// checks.
TEST_P(VersionOrderTest, TellsWhetherTheFirstIsOlder)
{
    const auto &c = GetParam();
    EXPECT_EQ(isOlderVersion(QString::fromLatin1(c.firstDisplay), QString::fromLatin1(c.firstBuild),
                             QString::fromLatin1(c.secondDisplay), QString::fromLatin1(c.secondBuild)),
              c.firstIsOlder)
        << "(" << c.firstDisplay << ", " << c.firstBuild << ") against (" << c.secondDisplay << ", " << c.secondBuild << ")";
}

// Parts compare as numbers, so 1.9 is older than 1.10 despite builds 90 and 10. 1.4.0 equals 1.4,
// which leaves builds 41 and 42 to decide. 2.0b1 comes before 2.0 even with the higher build 300.
INSTANTIATE_TEST_SUITE_P(Table, VersionOrderTest,
                         ::testing::Values(Case{"1.4", "41", "1.4", "42", true},
                                           Case{"1.4", "42", "1.4", "41", false},
                                           Case{"1.4", "42", "1.4", "42", false},
                                           Case{"1.9", "90", "1.10", "10", true},
                                           Case{"1.10", "10", "1.9", "90", false},
                                           Case{"1.4", "99", "1.5", "1", true},
                                           Case{"1.4.0", "41", "1.4", "42", true},
                                           Case{"2.0b1", "300", "2.0", "200", true}));

} // namespace
} // namespace quendel
