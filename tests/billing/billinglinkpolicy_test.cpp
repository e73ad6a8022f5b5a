// Which checkout and billing-portal addresses the billing pages may open.

#include "billing/billinglinkpolicy.h"

#include <gtest/gtest.h>

namespace quendel::test {
namespace {

TEST(BillingLinkPolicy, OpensOnlyTheListedHostsOnTheirPortWithoutUserInformation)
{
    const BillingLinkPolicy policy({QStringLiteral("checkout.example.com"), QStringLiteral(" Billing.Example.com "),
                                    QStringLiteral("127.0.0.1:4711"), QStringLiteral("pay.example.com:8443")});
    const struct {
        const char *address;
        bool allowed;
    } cases[] = {
        {"https://checkout.example.com/s/1?x=2", true},
        {"https://CHECKOUT.example.com/s/1", true},
        {"https://billing.example.com/p", true},
        {"https://checkout.example.com:443/s/1", true},
        // A listed host without a port allows only the scheme's default one.
        {"https://checkout.example.com:8443/s/1", false},
        {"https://checkout.example.com:444/s/1", false},
        {"https://pay.example.com:8443/s/1", true},
        {"https://pay.example.com/s/1", false},
        {"https://pay.example.com:443/s/1", false},
        // User information, which reads as the host to a careless eye, is never accepted.
        {"https://evil@checkout.example.com/s/1", false},
        {"https://checkout.example.com:x@evil.example/s/1", false},
        {"https://user:pass@checkout.example.com/s/1", false},
        {"https://@checkout.example.com/s/1", false},
        {"https://checkout.example.com@evil.example/s/1", false},
        {"http://checkout.example.com/s/1", false},
        {"https://pay.checkout.example.com/s/1", false},
        {"https://checkout.example.com.evil.example/s/1", false},
        {"mailto:billing@checkout.example.com", false},
        {"file:///etc/passwd", false},
        // The stand-in's payment pages: plain http on the loopback host, on its port only.
        {"http://127.0.0.1:4711/payment/portal", true},
        {"https://127.0.0.1:4711/payment/portal", true},
        {"http://127.0.0.1:4712/payment/portal", false},
        {"http://127.0.0.1/payment/portal", false},
        {"http://evil@127.0.0.1:4711/payment/portal", false},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(policy.allows(QUrl(QString::fromLatin1(testCase.address))), testCase.allowed) << testCase.address;
}

TEST(BillingLinkPolicy, AnEntryThatIsNotAHostAllowsNothing)
{
    const BillingLinkPolicy policy({QStringLiteral("evil@checkout.example.com"), QStringLiteral("checkout.example.com/path"),
                                    QStringLiteral("")});
    for (const char *address : {"https://checkout.example.com/s/1", "https://evil@checkout.example.com/s/1"})
        EXPECT_FALSE(policy.allows(QUrl(QString::fromLatin1(address)))) << address;
}

} // namespace
} // namespace quendel::test
