// A fuzz target: random documents full of numbers (at and past the 64-bit limits, long fractions and
// exponents, broken forms, digits inside strings) read by the wire layer and by the tree parser it
// replaced must give the same values or both fail. It runs for a bounded time and number of documents;
// QUENDEL_FUZZ_SECONDS and QUENDEL_FUZZ_SEED make longer or other runs.

#include "jsonreadings.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace quendel::test {
namespace {

class NumberDocuments {
public:
    explicit NumberDocuments(quint32 seed) : m_random(seed) {}

    QByteArray document()
    {
        QByteArray text;
        value(text, 0);
        return text;
    }

private:
    int below(int bound) { return int(m_random.bounded(bound)); }
    bool chance(int percent) { return below(100) < percent; }

    void digits(QByteArray &text, int count)
    {
        // Runs of one digit (nines, zeros) sit on rounding edges more often than random digits.
        const char repeated = char('0' + below(10));
        const bool run = chance(40);
        for (int i = 0; i < count; ++i)
            text += run ? repeated : char('0' + below(10));
    }

    int length()
    {
        switch (below(5)) {
        case 0:
            return 1 + below(3);
        case 1:
            return 15 + below(8); // around 2^63 and 2^64
        case 2:
            return 19 + below(3);
        case 3:
            return 23 + below(25);
        default:
            return 300 + below(20); // around the largest double
        }
    }

    void number(QByteArray &text)
    {
        if (chance(4)) {
            static const char *broken[] = {"1.", ".5", "01", "-", "1e", "1e+", "--1", "+1", "1.e5", "0x10", "-.1", "1e5.5"};
            text += broken[below(int(std::size(broken)))];
            return;
        }
        if (chance(30))
            text += '-';
        if (chance(10)) {
            text += '0';
        } else {
            text += char('1' + below(9));
            digits(text, length() - 1);
        }
        if (chance(35)) {
            text += '.';
            digits(text, chance(50) ? 1 + below(5) : 15 + below(30));
        }
        if (chance(30)) {
            text += chance(50) ? 'e' : 'E';
            if (chance(60))
                text += chance(50) ? '-' : '+';
            digits(text, chance(60) ? 1 + below(3) : 18 + below(8));
        }
    }

    void string(QByteArray &text)
    {
        text += '"';
        const int pieces = below(4);
        for (int i = 0; i < pieces; ++i) {
            switch (below(4)) {
            case 0:
                digits(text, length());
                break;
            case 1:
                text += "\\\"";
                break;
            case 2:
                text += "\\\\";
                break;
            default:
                text += "a-1.e";
            }
        }
        text += '"';
    }

    void space(QByteArray &text)
    {
        if (chance(20))
            text += " \n\t\r"[below(4)];
    }

    void value(QByteArray &text, int depth)
    {
        space(text);
        const int kind = depth >= 4 ? 0 : below(10);
        if (kind < 6) {
            number(text);
        } else if (kind == 6) {
            string(text);
        } else if (kind == 7) {
            text += chance(50) ? "true" : "null";
        } else if (kind == 8) {
            text += '[';
            const int count = below(6);
            for (int i = 0; i < count; ++i) {
                if (i > 0)
                    text += ',';
                value(text, depth + 1);
            }
            text += ']';
        } else {
            text += '{';
            const int count = below(5);
            for (int i = 0; i < count; ++i) {
                if (i > 0)
                    text += ',';
                space(text);
                if (chance(30))
                    text += "\"k\""; // repeated keys
                else
                    string(text);
                space(text);
                text += ':';
                value(text, depth + 1);
            }
            text += '}';
        }
        space(text);
    }

    QRandomGenerator m_random;
};

TEST(JsonNumberFuzz, TheWireLayerReadsNumbersAsTheEarlierRulesDo)
{
    bool secondsSet = false;
    const int seconds = qEnvironmentVariableIntValue("QUENDEL_FUZZ_SECONDS", &secondsSet);
    bool seedSet = false;
    const quint32 seed = quint32(qEnvironmentVariableIntValue("QUENDEL_FUZZ_SEED", &seedSet));
    const qint64 budgetMs = secondsSet ? qint64(seconds) * 1000 : 3000;
    const int maxDocuments = secondsSet ? std::numeric_limits<int>::max() : 200'000;

    NumberDocuments documents(seedSet ? seed : 20261217);
    QElapsedTimer timer;
    timer.start();
    int count = 0;
    int read = 0;
    for (; count < maxDocuments && timer.elapsed() < budgetMs; ++count) {
        const QByteArray body = documents.document();
        const std::string previous = previousReading(body);
        const std::string current = currentReading(body);
        if (previous != "error")
            ++read;
        ASSERT_EQ(current, previous) << "document " << count << ": " << body.constData();
    }
    // The generator must mostly make valid JSON, or it tests only the error path.
    EXPECT_GT(read, count / 2) << read << " of " << count;
    std::printf("%d documents compared, %d of them valid JSON\n", count, read);
}

} // namespace
} // namespace quendel::test
