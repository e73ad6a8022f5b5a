#pragma once

#include <QLocale>
#include <QString>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quendel::icutext {

/// `text` as ICU's UTF-16 string (both sides hold UTF-16, so nothing is converted).
icu::UnicodeString toIcu(const QString &text);
/// ICU's string as a QString.
QString fromIcu(const icu::UnicodeString &text);
/// The ICU locale of `locale` ("en_US", …).
icu::Locale icuLocale(const QLocale &locale);

} // namespace quendel::icutext
