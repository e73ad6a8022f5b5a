/*
 * Checks how addresses handed to the application are recognised, filtered and passed on. Two free
 * functions work on plain text: one decides whether an address announces a finished export, the
 * other picks the application's own addresses out of a command line. The router is stateful: it
 * holds at most one wait, whose callback gets either a link or nothing when a newer wait replaces
 * it. The tests share no state and need no event loop.
 */
#include "app/deeplinks.h"
#include "platform/deeplinks/deeplinkrouter.h"

#include <gtest/gtest.h>

using namespace quendel;

// A trailing slash, query or fragment may follow the address, but scheme and host must match in
// exact case. QUrl lowercases both when it parses, so a check of the parsed parts alone would let
// "Complete" through.
TEST(DeepLinks, OnlyTheExactExportCompletionAddressCounts)
{
    const struct {
        const char *address;
        bool isCompletion;
    } cases[] = {
        {"quendel-export://complete", true},
        {"quendel-export://complete/", true},
        {"quendel-export://complete?job=1", true},
        {"quendel-export://complete#done", true},
        {"quendel-export://completed", false},
        {"quendel-export://Complete", false},
        {"QUENDEL-EXPORT://complete", false},
        {"quendel-export://other", false},
        {"quendel-export:complete", false},
        {"quendel-export://", false},
        {"quendel://complete", false},
        {"https://complete", false},
        {"", false},
    };
    for (const auto &item : cases)
        EXPECT_EQ(isExportCompletionLink(QString::fromLatin1(item.address)), item.isCompletion) << item.address;
}

TEST(DeepLinks, ASecondLaunchForwardsOnlyAddressesOfTheApplicationsSchemes)
{
    const QStringList arguments = {QStringLiteral("quendel-export://complete"), QStringLiteral("--reverse"),
                                   QStringLiteral("quendel://calendar/connected?state=x"), QStringLiteral("quendelx://a"),
                                   QStringLiteral("/home/me/notes.txt"), QStringLiteral("https://example.com/"),
                                   QStringLiteral("quendel-export://other"), QStringLiteral("file:///etc/passwd")};
    EXPECT_EQ(applicationAddresses(arguments),
              (QStringList{QStringLiteral("quendel-export://complete"), QStringLiteral("quendel://calendar/connected?state=x"),
                           QStringLiteral("quendel-export://other")}));
}

TEST(DeepLinks, TheRouterHandsOneLinkToTheOneWaiter)
{
    DeepLinkRouter router;
    QStringList first;
    int firstSuperseded = 0;
    auto firstWait = router.waitForNextLink([&](const std::optional<QString> &link) {
        if (link)
            first << *link;
        else
            ++firstSuperseded;
    });
    // A refused link leaves the wait in place and its callback uncalled: the export scheme is not
    // the router's, and the scheme's case matters.
    EXPECT_FALSE(router.deliver(QStringLiteral("quendel-export://complete")));
    EXPECT_FALSE(router.deliver(QStringLiteral("QUENDEL://calendar/connected")));
    EXPECT_TRUE(first.isEmpty());

    QStringList second;
    // An ended wait would add an empty string here, so the exact list compared below also shows
    // that this wait got its link and nothing else.
    auto secondWait = router.waitForNextLink([&](const std::optional<QString> &link) { second << link.value_or(QString()); });
    EXPECT_EQ(firstSuperseded, 1) << "a newer wait ends the older one";
    EXPECT_TRUE(router.deliver(QStringLiteral("quendel://calendar/connected?state=x")));
    EXPECT_FALSE(router.deliver(QStringLiteral("quendel://calendar/connected?state=y"))) << "one link per wait";
    EXPECT_EQ(second, QStringList{QStringLiteral("quendel://calendar/connected?state=x")});
    EXPECT_TRUE(first.isEmpty());

    // The returned handle owns the wait. Resetting it withdraws the wait silently, unlike a newer
    // wait, which calls the older callback with no link.
    auto released = router.waitForNextLink([&](const std::optional<QString> &) { ADD_FAILURE() << "released wait called"; });
    released.reset();
    EXPECT_FALSE(router.isWaiting());
    EXPECT_FALSE(router.deliver(QStringLiteral("quendel://calendar/connected")));
}
