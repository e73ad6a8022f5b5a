// Numbers read by the wire layer against the rules of the tree parser it replaced (jsonreadings.h):
// at and beyond the 64-bit limits, long fractions, long exponents, both signs, mixed in one document.

#include "jsonreadings.h"

#include <gtest/gtest.h>

namespace quendel::test {
namespace {

TEST(JsonNumbers, ReadAsTheEarlierRulesReadThem)
{
    const QByteArray cases[] = {
        // The 64-bit limits and one past them, both signs.
        "[9223372036854775807,9223372036854775808,18446744073709551615,18446744073709551616]",
        "[-9223372036854775808,-9223372036854775809,-18446744073709551615,-18446744073709551616]",
        "[123456789012345678901234567890,-123456789012345678901234567890]",
        "[0,-0,0.0,-0.0,1,-1]",
        // Long fractions and long exponents, next to integers beyond 64 bits.
        "[0.99999999999999999999, 18446744073709551616]",
        R"({"a":1e-123456789012345678901,"b":-99999999999999999999})",
        R"({"a":0e123456789012345678901,"b":99999999999999999999})",
        "[1.000000000000000000001e-5,-18446744073709551617,2.2250738585072011e-308,4.9e-324]",
        "[1E+400000000000000000000,99999999999999999999]",
        "[123456789012345678901.5,123456789012345678901e2,123456789012345678901E-2,123456789012345678901]",
        "[-0.000000000000000000000000001,-12345678901234567890.12345678901234567890e-12345]",
        "[1.7976931348623157e308,1.7976931348623159e308,99999999999999999999]",
        // Integers so long that as doubles they overflow.
        "[1" + QByteArray(400, '0') + "]",
        "[-1" + QByteArray(308, '0') + ",-1" + QByteArray(309, '0') + "]",
        // Digits inside strings and keys are no numbers.
        R"({"18446744073709551616":"99999999999999999999","x\"1":"\"123456789012345678901\"","n":1e-99999999999999999999})",
        // Broken numbers stay broken.
        "[1.,99999999999999999999]",
        "[.5,99999999999999999999]",
        "[01,99999999999999999999]",
        "[1e,99999999999999999999]",
        "[-,99999999999999999999]",
        "[99999999999999999999.]",
        "[99999999999999999999e]",
        "[+99999999999999999999]",
        "[099999999999999999999]",
        "99999999999999999999",
        "-99999999999999999999 ",
    };
    for (const QByteArray &body : cases) {
        const std::string previous = previousReading(body);
        EXPECT_EQ(currentReading(body), previous) << body.left(120).constData();
    }
}

TEST(JsonNumbers, DocumentsTheReviewFoundRefusedAreRead)
{
    for (const QByteArray &body : {QByteArray("[0.99999999999999999999, 18446744073709551616]"),
                                  QByteArray(R"({"a":1e-123456789012345678901,"b":-99999999999999999999})")})
        EXPECT_NE(currentReading(body), "error") << body.constData();
}

} // namespace
} // namespace quendel::test
