/*
 * Formats a Unix time as a medium-length date, optionally with a short time, through ICU in Qt's
 * default locale.
 */
#include "workspaceadmin/admindatetext.h"

#include "core/icutext.h"

#include <QLocale>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quendel {

QString adminDateText(double seconds, bool withTime)
{
    const icu::Locale where = icutext::icuLocale(QLocale());
    std::unique_ptr<icu::DateFormat> format(
        withTime ? icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, where)
                 : icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, where));
    // ICU's factories return null when they cannot build a format.
    if (!format)
        return {};
    icu::UnicodeString text;
    // UDate counts milliseconds, so 1.5 seconds becomes 1500.
    format->format(UDate(seconds * 1000.0), text);
    return icutext::fromIcu(text);
}

} // namespace quendel
