#pragma once

#include <QLocale>
#include <QString>

namespace quendel {

struct BillingPlan;

namespace billingformat {

/// `amount` in `currencyCode` as the locale writes money (symbol or code, grouping, the currency's
/// usual fraction digits), by ICU, for any ISO code.
QString currency(double amount, const QString &currencyCode, const QLocale &locale = QLocale());
/// The day of `secondsSince1970` in the locale's abbreviated date style, without the time.
QString abbreviatedDate(double secondsSince1970, const QLocale &locale = QLocale());
/// Each word with a capital first letter and the others in lower case, by the locale's rules.
QString capitalizedWords(const QString &text, const QLocale &locale = QLocale());
/// "Free" for the free plan; else the plan's price in `currency` per `interval` ("/year" or
/// "/month"), with " per seat" for plans sold by two or more seats.
QString priceText(const BillingPlan &plan, const QString &currency, const QString &interval,
                  const QLocale &locale = QLocale());

} // namespace billingformat

} // namespace quendel
