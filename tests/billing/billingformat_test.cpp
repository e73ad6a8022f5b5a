// Prices, dates and plan names as the billing pane writes them, in a pinned English (United States) locale.

#include "api/models/billingplan.h"
#include "billing/billingformat.h"

#include <gtest/gtest.h>

namespace quendel {
namespace {

BillingPlan plan(const char *id, qint64 seats = 1)
{
    BillingPlan plan;
    plan.id = QString::fromLatin1(id);
    plan.seatQuantity = seats;
    plan.prices = {{QStringLiteral("USD"), {{QStringLiteral("month"), 1200}, {QStringLiteral("year"), 12000}}}};
    return plan;
}

TEST(BillingFormat, PriceText)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        BillingPlan plan;
        const char *currency;
        const char *interval;
        QString expected;
    } cases[] = {
        {plan("pro"), "USD", "month", QStringLiteral("$12.00/month")},
        {plan("pro"), "USD", "year", QStringLiteral("$120.00/year")},
        {plan("pro"), "GBP", "year", QStringLiteral("£0.00/year")},
        {plan("pro"), "EUR", "week", QStringLiteral("€0.00/month")},
        {plan("team", 2), "USD", "month", QStringLiteral("$12.00/month per seat")},
        {plan("free"), "USD", "month", QStringLiteral("Free")},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(billingformat::priceText(testCase.plan, QString::fromLatin1(testCase.currency),
                                           QString::fromLatin1(testCase.interval), english),
                  testCase.expected)
            << testCase.plan.id.toStdString() << " " << testCase.currency << " " << testCase.interval;
}

TEST(BillingFormat, AnyCurrencyInTheLocalesOwnWay)
{
    EXPECT_EQ(billingformat::currency(1234.5, QStringLiteral("EUR"), QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("1.234,50\u00a0€"));
    EXPECT_EQ(billingformat::currency(1000, QStringLiteral("JPY"), QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("¥1,000"));
}

TEST(BillingFormat, AbbreviatedDatesAndCapitalizedPlanNames)
{
    // Noon of 1 January 2026 in UTC: the same day in every time zone a test machine uses.
    EXPECT_EQ(billingformat::abbreviatedDate(1767268800, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Jan 1, 2026"));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(billingformat::capitalizedWords(QStringLiteral("pro"), english), QStringLiteral("Pro"));
    EXPECT_EQ(billingformat::capitalizedWords(QStringLiteral("TEAM plus"), english), QStringLiteral("Team Plus"));
}

} // namespace
} // namespace quendel
