// What the source sheet makes of a citation: the passage's heading, its time, the sheet's size
// and which audio it may play.

#include "ask/screen/citedsourcetext.h"

#include <gtest/gtest.h>

namespace quendel {
namespace {

TEST(CitedSourceTextTest, AKnownSectionKeyBecomesAHeadingAndAnythingElseIsOnlyTrimmed)
{
    const std::pair<const char *, const char *> cases[] = {
        {"  summary:  The team agreed.  ", "### Summary\n\nThe team agreed."},
        {"topics:", "### Key topics\n\n"},
        {"action_items: Ship it", "### Action items\n\nShip it"},
        {" Summary: x ", "Summary: x"},
        {"summary : x", "summary : x"},
        {"agenda: x", "agenda: x"},
        {"  no colon here ", "no colon here"},
        {"   ", ""},
    };
    for (const auto &[excerpt, expected] : cases)
        EXPECT_EQ(formatCitedExcerpt(QString::fromUtf8(excerpt)), QString::fromUtf8(expected)) << excerpt;
}

TEST(CitedSourceTextTest, PassageTimesSheetSizesAndPlayableAudio)
{
    EXPECT_EQ(citedPassageTime(5000), QStringLiteral("0:00:05"));
    EXPECT_EQ(citedPassageTime(0), QStringLiteral("0:00:00"));
    EXPECT_EQ(citedPassageTime(3'725'900), QStringLiteral("1:02:05"));
    EXPECT_FALSE(citedPassageTime(-1));
    EXPECT_FALSE(citedPassageTime(std::nan("")));
    EXPECT_FALSE(citedPassageTime(std::nullopt));

    EXPECT_EQ(citedSourceSheetSize(QSize(1000, 800)), QSize(820, 680));
    EXPECT_EQ(citedSourceSheetSize(QSize(2560, 1400)), QSize(820, 700));
    EXPECT_EQ(citedSourceSheetSize(std::nullopt), QSize(820, 700));

    EXPECT_TRUE(playableSourceAudio(QUrl(QStringLiteral("https://audio.example/a.ogg"))));
    EXPECT_TRUE(playableSourceAudio(QUrl(QStringLiteral("HTTP://127.0.0.1:9/a.ogg"))));
    for (const char *refused : {"file:///etc/passwd", "javascript:alert(1)", "quendel-citation://2", "ftp://x/a.ogg", ""})
        EXPECT_FALSE(playableSourceAudio(QUrl(QString::fromUtf8(refused)))) << refused;
}

} // namespace
} // namespace quendel
