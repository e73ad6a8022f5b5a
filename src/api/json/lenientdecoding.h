#pragma once

#include "api/json/jsonobject.h"
#include "api/json/jsonscalar.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <string_view>

namespace quendel {

// Lenient readings of one field: the service sends one field in several JSON forms. Each reading tries
// its forms in a fixed order and gives nothing for whatever it cannot read (absent key, null, wrong
// type, unusable text); the record then applies its own default. Only `decodeStringOrNumber` fails.
// Each has a form for a key of an object and forms for a value already at hand (array elements, and
// values a forward reader met).

/// Seconds since 1970 (UTC). A number, or a text that `parseLenientDateString` reads; a number above
/// 10^10 is milliseconds and is divided by 1000.
std::optional<double> decodeLenientDate(const JsonObject &object, std::string_view key);
std::optional<double> decodeLenientDate(const JsonValue &value);
std::optional<double> decodeLenientDate(const JsonScalar &value);

/// Seconds since 1970 from a text: trimmed; a finite decimal number (millisecond rule as above); an
/// RFC 3339 date-time with or without fractional seconds ("Z" or "+hh:mm"); or, in UTC,
/// "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd". Anything else gives nothing.
std::optional<double> parseLenientDateString(const QString &text);
/// The same from UTF-8 text.
std::optional<double> parseLenientDateString(std::string_view text);

/// A signed 64-bit integer: an integral number; another finite number within range cut toward zero;
/// a text of an optional sign and ASCII digits alone, within range (nothing is trimmed).
std::optional<qint64> decodeLenientInt(const JsonObject &object, std::string_view key);
std::optional<qint64> decodeLenientInt(const JsonValue &value);
std::optional<qint64> decodeLenientInt(const JsonScalar &value);

/// A string unchanged; an integral number as its decimal text; another number as its shortest text.
std::optional<QString> decodeLenientString(const JsonObject &object, std::string_view key);
std::optional<QString> decodeLenientString(const JsonValue &value);
std::optional<QString> decodeLenientString(const JsonScalar &value);

/// A string as sent, or a number as the decimal text of its integer part (cut toward zero, within the
/// signed 64-bit range); anything else gives nothing.
std::optional<QString> decodeStringOrIntegerText(const JsonObject &object, std::string_view key);
std::optional<QString> decodeStringOrIntegerText(const JsonScalar &value);

/// The words every record passes to `decodeLenientBool`.
const QStringList &lenientTrueWords(); // "1", "true", "yes", "on"
const QStringList &lenientFalseWords(); // "0", "false", "no", "off"

/// true/false; a number (true when not zero); a text that, trimmed and lower-cased, is one of the words.
std::optional<bool> decodeLenientBool(const JsonObject &object, std::string_view key);
std::optional<bool> decodeLenientBool(const JsonObject &object, std::string_view key,
                                      const QStringList &trueWords, const QStringList &falseWords);
std::optional<bool> decodeLenientBool(const JsonValue &value);
std::optional<bool> decodeLenientBool(const JsonScalar &value);

/// A required identifier: a string unchanged, or a number as its text. Anything else, an absent key and
/// null fail with "Expected String or numeric value" at the key's coding path.
QString decodeStringOrNumber(const JsonObject &object, std::string_view key);
QString decodeStringOrNumber(const JsonValue &value);
/// The same reading where nothing takes the place of the failure.
std::optional<QString> stringOrNumberText(const JsonScalar &value);

/// The first candidate that is not empty once trimmed, trimmed; nothing when none is.
std::optional<QString> firstNonEmptyTrimmedText(const QList<std::optional<QString>> &candidates);

/// A lenient String, trimmed, not empty, that parses as a URL reference.
std::optional<QUrl> decodeLenientURL(const JsonObject &object, std::string_view key);

/// A number; or a text that is exactly one finite decimal number (no spaces, nothing after it).
std::optional<double> decodeLenientDouble(const JsonObject &object, std::string_view key);

/// A finite decimal number written as sign, digits, point and exponent, with nothing around it
/// ("nan", "inf", hex and numbers too large for a double give nothing).
std::optional<double> parseFiniteDecimal(std::string_view text);
std::optional<double> parseFiniteDecimal(const QString &text);

/// The shortest decimal text that reads back as `value`; magnitudes below 0.0001 or above 2^54 in
/// exponent form (1e-05, 1e+20).
QString shortestDecimalText(double value);

} // namespace quendel
