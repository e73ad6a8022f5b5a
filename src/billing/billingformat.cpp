/*
 * Turns billing values into display text for a given locale. Money, dates and title-cased words go
 * through ICU, with icutext converting strings both ways; money and dates fall back to plainer Qt
 * text when ICU gives no formatter. The price line is the money text with localized suffixes
 * added. No state is kept between calls.
 */
#include "billing/billingformat.h"

#include "api/models/billingplan.h"
#include "core/icutext.h"
#include "core/localizedtext.h"

#include <QDateTime>
#include <QTimeZone>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace quendel::billingformat {

QString currency(double amount, const QString &currencyCode, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createCurrencyInstance(icutext::icuLocale(locale), status));
    icu::UnicodeString code = icutext::toIcu(currencyCode);
    // Both ICU calls report into the same `status`, so the one check below covers a failed
    // creation and a refused currency code.
    if (U_SUCCESS(status) && format)
        format->setCurrency(code.getTerminatedBuffer(), status);
    // The amount is still shown without a usable formatter, with two decimals and the code after
    // it: 12.5 in USD gives "12.50 USD".
    if (U_FAILURE(status) || !format)
        return QString::number(amount, 'f', 2) + QLatin1Char(' ') + currencyCode;
    icu::UnicodeString result;
    format->format(amount, result);
    return icutext::fromIcu(result);
}

QString abbreviatedDate(double secondsSince1970, const QLocale &locale)
{
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icutext::icuLocale(locale)));
    if (!format)
        return locale.toString(QDateTime::fromMSecsSinceEpoch(qint64(secondsSince1970 * 1000)).date(), QLocale::ShortFormat);
    icu::UnicodeString result;
    // UDate counts milliseconds, so 86400 seconds become 86400000.
    format->format(UDate(secondsSince1970 * 1000.0), result);
    return icutext::fromIcu(result);
}

QString capitalizedWords(const QString &text, const QLocale &locale)
{
    icu::UnicodeString unicode = icutext::toIcu(text);
    unicode.toTitle(nullptr, icutext::icuLocale(locale));
    return icutext::fromIcu(unicode);
}

QString priceText(const BillingPlan &plan, const QString &currencyCode, const QString &interval, const QLocale &locale)
{
    if (plan.id == QLatin1String("free"))
        return localizedEnglishText("Free");
    // A currency or interval the plan does not list counts as 0, so the text then shows a zero
    // price.
    const qint64 minorUnits = plan.prices.value(currencyCode).value(interval, 0);
    QString text = currency(double(minorUnits) / 100.0, currencyCode, locale);
    // An interval other than "year" reads as "/month".
    text += interval == QLatin1String("year") ? localizedEnglishText("/year") : localizedEnglishText("/month");
    if (plan.seatQuantity >= 2)
        text += localizedEnglishText(" per seat");
    return text;
}

} // namespace quendel::billingformat
