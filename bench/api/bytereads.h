#pragma once

// Values read from the bytes a parser hands over, as the wire layer reads them: what the simdjson
// sides of the decoding benchmarks share.

#include <QString>
#include <QtGlobal>
#include <charconv>
#include <string_view>

namespace quendel::bench {

inline QString qString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline qint64 integerFromDigits(std::string_view digits)
{
    qint64 value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

} // namespace quendel::bench
