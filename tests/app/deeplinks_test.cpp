#include "app/deeplinks.h"

#include <gtest/gtest.h>

using namespace quendel;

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
                                   QStringLiteral("/home/me/notes.txt"), QStringLiteral("https://example.com/"),
                                   QStringLiteral("quendel-export://other"), QStringLiteral("file:///etc/passwd")};
    EXPECT_EQ(applicationAddresses(arguments),
              (QStringList{QStringLiteral("quendel-export://complete"), QStringLiteral("quendel-export://other")}));
}
