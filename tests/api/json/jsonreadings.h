#pragma once

#include <QByteArray>
#include <string>

namespace quendel::test {

// What a parse makes of a body, written so that the wire layer and the tree parser it replaced can be
// compared: "error", or the value with integers exact, other numbers as hexadecimal floating point,
// strings byte by byte and object members as a tree parser keeps them (sorted, of a key sent twice the
// last). Every zero reads alike: the two parsers differ only in whether "-0" is an integer.

/// The reading of the tree parser that the wire layer replaced: the earlier rules.
std::string previousReading(const QByteArray &body);

/// The reading of the wire layer.
std::string currentReading(const QByteArray &body);

} // namespace quendel::test
