#include "updates/appcastfilter.h"

#include "logcapture.h"
#include "platform/updates/appcastreader.h"
#include "platform/updates/updateerror.h"
#include "updatetestsupport.h"

#include <gtest/gtest.h>

namespace quendel {
namespace {

const QDateTime now = QDateTime(QDate(2025, 6, 20), QTime(12, 0), Qt::UTC);

QString daysAgo(int days)
{
    return QLocale::c().toString(now.addDays(-days), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + QStringLiteral(" +0000");
}

AppcastCriteria criteria()
{
    return {{QStringLiteral("1.4"), QStringLiteral("41")}, QStringLiteral("41"), QStringLiteral("6.1.0"), now, false};
}

test::FeedItem item(const QString &display, const QString &build, const QString &extra = {},
                    const QString &enclosureAttributes = {}, const QString &url = QStringLiteral("https://dl.quendel.app/q"))
{
    return {display, build, url, {}, {}, extra, enclosureAttributes};
}

struct Case {
    const char *name;
    test::FeedItem item;
    bool accepted;
};

class ParseAppcastItemsTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseAppcastItemsTest, AcceptsOrRejectsTheItem)
{
    const auto &c = GetParam();
    const auto result = parseAppcastItems(test::feedWith({c.item}), criteria());
    if (c.accepted)
        EXPECT_EQ(result, (PendingUpdateVersion{c.item.display, c.item.build}));
    else
        EXPECT_FALSE(result.has_value());
}

const QString phased = QStringLiteral("<q:phasedRolloutInterval>86400</q:phasedRolloutInterval>");

INSTANTIATE_TEST_SUITE_P(
    Items, ParseAppcastItemsTest,
    ::testing::Values(
        Case{"NewerBuild", item(QStringLiteral("1.4"), QStringLiteral("42")), true},
        Case{"NewerDisplay", item(QStringLiteral("1.10"), QStringLiteral("1")), true},
        Case{"SameAsPending", item(QStringLiteral("1.4"), QStringLiteral("41")), false},
        Case{"OlderDisplay", item(QStringLiteral("1.3"), QStringLiteral("99")), false},
        Case{"NoEnclosure", item(QStringLiteral("1.5"), QStringLiteral("50"), {}, {}, QString()), false},
        Case{"FtpAddress", item(QStringLiteral("1.5"), QStringLiteral("50"), {}, {}, QStringLiteral("ftp://dl.quendel.app/q")), false},
        Case{"PlainHttp", item(QStringLiteral("1.5"), QStringLiteral("50"), {}, {}, QStringLiteral("http://dl.quendel.app/q")), false},
        Case{"NoVersion", item(QStringLiteral("1.5"), QString()), false},
        Case{"Channel", item(QStringLiteral("1.5"), QStringLiteral("50"), QStringLiteral("<q:channel/>")), false},
        Case{"Informational",
             item(QStringLiteral("1.5"), QStringLiteral("50"), QStringLiteral("<q:informationalUpdate>no</q:informationalUpdate>")),
             false},
        Case{"ForLinux", item(QStringLiteral("1.5"), QStringLiteral("50"), {}, QStringLiteral("q:os=\"linux\"")), true},
        Case{"ForAnotherSystem", item(QStringLiteral("1.5"), QStringLiteral("50"), {}, QStringLiteral("q:os=\"windows\"")), false},
        Case{"NotAnApplication",
             item(QStringLiteral("1.5"), QStringLiteral("50"), {}, QStringLiteral("q:installationType=\"package\"")), false},
        Case{"SystemTooOld",
             item(QStringLiteral("1.5"), QStringLiteral("50"), QStringLiteral("<q:minimumSystemVersion>7.0</q:minimumSystemVersion>")),
             false},
        Case{"SystemNewEnough",
             item(QStringLiteral("1.5"), QStringLiteral("50"), QStringLiteral("<q:minimumSystemVersion>6.1</q:minimumSystemVersion>")),
             true},
        Case{"SystemTooNew",
             item(QStringLiteral("1.5"), QStringLiteral("50"), QStringLiteral("<q:maximumSystemVersion>6.0.9</q:maximumSystemVersion>")),
             false},
        Case{"InstalledBuildTooOld",
             item(QStringLiteral("1.5"), QStringLiteral("50"),
                  QStringLiteral("<q:minimumAutoUpdateVersion>45</q:minimumAutoUpdateVersion>")),
             false},
        Case{"PhasedFiveDaysAgo",
             item(QStringLiteral("1.5"), QStringLiteral("50"), phased + QStringLiteral("<pubDate>") + daysAgo(5) + QStringLiteral("</pubDate>")),
             false},
        Case{"PhasedSixDaysAgo",
             item(QStringLiteral("1.5"), QStringLiteral("50"), phased + QStringLiteral("<pubDate>") + daysAgo(6) + QStringLiteral("</pubDate>")),
             true},
        Case{"PhasedWithoutDate", item(QStringLiteral("1.5"), QStringLiteral("50"), phased), false},
        Case{"PhasedWithOtherDateFormat",
             item(QStringLiteral("1.5"), QStringLiteral("50"), phased + QStringLiteral("<pubDate>2025-06-01T00:00:00Z</pubDate>")), false},
        Case{"OtherDateFormatWithoutPhasing",
             item(QStringLiteral("1.5"), QStringLiteral("50"), QStringLiteral("<pubDate>2025-06-01T00:00:00Z</pubDate>")), true},
        Case{"PhasedIntervalWithLeadingSpace",
             item(QStringLiteral("1.5"), QStringLiteral("50"),
                  QStringLiteral("<q:phasedRolloutInterval> 60</q:phasedRolloutInterval><pubDate>") + daysAgo(6)
                      + QStringLiteral("</pubDate>")),
             false},
        Case{"PhasedIntervalWithUnit",
             item(QStringLiteral("1.5"), QStringLiteral("50"),
                  QStringLiteral("<q:phasedRolloutInterval>60s</q:phasedRolloutInterval><pubDate>") + daysAgo(6)
                      + QStringLiteral("</pubDate>")),
             false},
        Case{"PhasedIntervalNegative",
             item(QStringLiteral("1.5"), QStringLiteral("50"),
                  QStringLiteral("<q:phasedRolloutInterval>-1</q:phasedRolloutInterval><pubDate>") + daysAgo(6)
                      + QStringLiteral("</pubDate>")),
             false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ParseAppcastItemsChoiceTest, NewestAcceptedItemWinsAndTiesKeepTheEarlier)
{
    const auto newest = parseAppcastItems(
        test::feedWith({item(QStringLiteral("1.5"), QStringLiteral("50")), item(QStringLiteral("1.6"), QStringLiteral("60")),
                        item(QStringLiteral("1.5.9"), QStringLiteral("59"))}),
        criteria());
    EXPECT_EQ(newest, (PendingUpdateVersion{QStringLiteral("1.6"), QStringLiteral("60")}));

    // "1.6" and "1.6.0" are the same version written twice.
    const auto tie = parseAppcastItems(
        test::feedWith({item(QStringLiteral("1.6.0"), QStringLiteral("60")), item(QStringLiteral("1.6"), QStringLiteral("60"))}),
        criteria());
    EXPECT_EQ(tie, (PendingUpdateVersion{QStringLiteral("1.6.0"), QStringLiteral("60")}));
}

TEST(ParseAppcastItemsChoiceTest, LoopbackHttpCountsOnlyWhenAllowed)
{
    const auto feed = test::feedWith(
        {item(QStringLiteral("1.5"), QStringLiteral("50"), {}, {}, QStringLiteral("http://127.0.0.1:8080/q"))});
    auto allowed = criteria();
    allowed.allowLoopbackHttp = true;
    EXPECT_FALSE(parseAppcastItems(feed, criteria()).has_value());
    EXPECT_TRUE(parseAppcastItems(feed, allowed).has_value());
}

TEST(ParseAppcastItemsChoiceTest, MalformedFeedFails)
{
    EXPECT_THROW(parseAppcastItems("<rss><channel><item>", criteria()), UpdateError);
}

class BestValidUpdateTest : public ::testing::Test {
protected:
    QList<AppcastItem> items(const QList<test::FeedItem> &feedItems) { return readAppcast(test::feedWith(feedItems)); }
    const InstalledVersion installed{QStringLiteral("1.4"), QStringLiteral("41")};
};

TEST_F(BestValidUpdateTest, AnswersTheNewerItemAndCountsTheOthers)
{
    test::LogCapture logs;
    const auto best = bestValidUpdate(items({item(QStringLiteral("1.3"), QStringLiteral("30")),
                                             item(QStringLiteral("1.4"), QStringLiteral("42")),
                                             item(QStringLiteral("1.4"), QStringLiteral("41"))}),
                                      installed);
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(best->version(), QStringLiteral("42"));
    EXPECT_EQ(logs.linesContaining(QStringLiteral("[WARNING] [updater] Ignored 2 appcast item(s) not newer than installed "
                                                  "version 1.4 (41).")).size(),
              1);
}

TEST_F(BestValidUpdateTest, NewestOfSeveralNewerItems)
{
    const auto best = bestValidUpdate(items({item(QStringLiteral("1.5"), QStringLiteral("50")),
                                             item(QStringLiteral("1.10"), QStringLiteral("100")),
                                             item(QStringLiteral("1.9"), QStringLiteral("90"))}),
                                      installed);
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(best->displayVersion(), QStringLiteral("1.10"));
}

TEST_F(BestValidUpdateTest, NothingNewerAnswersTheEmptyItem)
{
    test::LogCapture logs;
    const auto best = bestValidUpdate(items({item(QStringLiteral("1.4"), QStringLiteral("41"))}), installed);
    ASSERT_TRUE(best.has_value());
    EXPECT_TRUE(best->isEmpty());
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Ignoring appcast because no item is newer than installed version 1.4 (41)."))
                  .size(),
              1);
}

TEST_F(BestValidUpdateTest, UnknownInstalledVersionLeavesTheChoiceToTheUpdater)
{
    const auto feedItems = items({item(QStringLiteral("1.5"), QStringLiteral("50"))});
    EXPECT_FALSE(bestValidUpdate(feedItems, InstalledVersion{QStringLiteral("1.4"), std::nullopt}).has_value());
    EXPECT_FALSE(bestValidUpdate(feedItems, InstalledVersion{std::nullopt, QStringLiteral("41")}).has_value());
}

} // namespace
} // namespace quendel
