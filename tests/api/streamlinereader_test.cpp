// Lines of a streamed body however its bytes are cut, and the bound on a line that never ends.

#include "api/streamlinereader.h"

#include <QByteArrayList>
#include <gtest/gtest.h>

using namespace quendel;

namespace {

// Feeds a reader limited to eight bytes per line with bodies cut in different places, and compares
// the lines, the unterminated rest and the overlong flag with a table. readAll() runs one body
// through a fresh reader and takes lines after each piece, either singly or as a block; within the
// limit both ways must give the same result. A body with a longer line must end with the flag set
// and no rest.
constexpr qsizetype limit = 8;

struct Read {
    QByteArrayList lines;
    QByteArray rest;
    bool overlong = false;
};

enum class Taking { LineByLine, AllAtOnce };

/// Feeds `pieces` one after another, taking every complete line after each.
Read readAll(const QByteArrayList &pieces, Taking taking = Taking::LineByLine)
{
    StreamLineReader reader(limit);
    Read read;
    for (const QByteArray &piece : pieces) {
        reader.append(piece);
        if (taking == Taking::AllAtOnce) {
            // The block keeps its terminators: "a\nbb\r\n" splits into "a", "bb\r" and an empty
            // tail. An empty block still splits into one empty element, so removeLast() has
            // something to remove.
            QByteArrayList lines = reader.takeLines().split('\n');
            lines.removeLast(); // what follows the last terminator
            for (QByteArray &line : lines)
                read.lines.append(line.endsWith('\r') ? line.chopped(1) : line);
            continue;
        }
        // An empty line is an optional holding an empty array, so it does not end the loop; only
        // nullopt does.
        while (const std::optional<QByteArray> line = reader.nextLine())
            read.lines.append(*line);
    }
    read.rest = reader.takeRest();
    read.overlong = reader.overlong();
    return read;
}

TEST(StreamLineReader, LinesComeWholeHoweverTheBytesAreCut)
{
    // The limit leaves the terminator out: "12345678\r" is nine bytes, yet the line counts as
    // eight.
    const struct {
        const char *name;
        QByteArrayList pieces;
        QByteArrayList lines;
        QByteArray rest;
    } cases[] = {
        {"one piece", {"a\nbb\r\n\nc"}, {"a", "bb", ""}, "c"},
        {"byte by byte", {"a", "\n", "b", "b", "\r", "\n", "c"}, {"a", "bb"}, "c"},
        {"terminator split", {"ab\r", "\ncd\n"}, {"ab", "cd"}, ""},
        {"a line at the limit, with \\r\\n", {"12345678\r", "\n"}, {"12345678"}, ""},
        {"a last line without terminator", {"x\n", "12345678"}, {"x"}, "12345678"},
    };
    for (const auto &c : cases) {
        for (const Taking taking : {Taking::LineByLine, Taking::AllAtOnce}) {
            SCOPED_TRACE(std::string(c.name) + (taking == Taking::AllAtOnce ? ", all at once" : ""));
            const Read read = readAll(c.pieces, taking);
            EXPECT_EQ(read.lines, c.lines);
            EXPECT_EQ(read.rest, c.rest);
            EXPECT_FALSE(read.overlong);
        }
    }
}

TEST(StreamLineReader, ALinePastTheLimitStopsTheReaderAndKeepsNothing)
{
    const struct {
        const char *name;
        QByteArrayList pieces;
        QByteArrayList lines;
    } cases[] = {
        {"ended", {"ok\n123456789\nnext\n"}, {"ok"}},
        {"never ending", {"ok\n1234", "5678", "9"}, {"ok"}},
        {"never ending, one byte at a time", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "\n"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = readAll(c.pieces);
        EXPECT_EQ(read.lines, c.lines);
        EXPECT_TRUE(read.overlong);
        EXPECT_TRUE(read.rest.isEmpty());
        // Taken all at once, a piece with a line past the limit gives none of its lines.
        const Read whole = readAll(c.pieces, Taking::AllAtOnce);
        // The lines are not compared here because they depend on the cut: "ok" in the long line's
        // own piece is lost, while "ok\n1234" gives "ok" before the ninth byte arrives.
        EXPECT_TRUE(whole.overlong);
        EXPECT_TRUE(whole.rest.isEmpty());
    }
}

} // namespace
