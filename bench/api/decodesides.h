#pragma once

// What the decoding benchmarks share beyond the reads themselves: which simdjson kernel every side runs,
// each side's bytes per second, and the first decode of each side in a fresh process, the one a user
// waits for when a reply arrives in a program that has not decoded one yet.

#include "../inturns.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <map>
#include <simdjson.h>
#include <string>
#include <vector>

namespace quendel::bench {

/// The wire layer's parsers and the simdjson peers all take the kernel simdjson chose for this processor
/// when their parser was made: it finds the structure of the bytes and unescapes every string. The
/// forward iteration between the two is the same scalar code in every kernel.
inline void printSimdjsonKernels()
{
    const simdjson::implementation *active = simdjson::get_active_implementation();
    std::printf("simdjson %d.%d.%d kernel on every side (wire layer, its document, simdjson DOM and on-demand): %s (%s)\n",
                simdjson::SIMDJSON_VERSION_MAJOR, simdjson::SIMDJSON_VERSION_MINOR, simdjson::SIMDJSON_VERSION_REVISION,
                active->name().c_str(), active->description().c_str());
}

/// Times each call of every side it wraps, for the side's bytes per second at its median.
class Throughput {
public:
    std::function<qint64()> timed(const std::string &side, std::function<qint64()> run)
    {
        m_order.push_back(side);
        return [this, side, run = std::move(run)] {
            const auto start = std::chrono::steady_clock::now();
            const qint64 checksum = run();
            m_seconds[side].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            return checksum;
        };
    }

    void print(std::size_t bytes) const
    {
        std::printf("Bytes per second at the median\n");
        for (const std::string &side : m_order) {
            const double median = timingOf(m_seconds.at(side)).median;
            std::printf("  %-44s %8.1f MB/s\n", side.c_str(), double(bytes) / median / 1e6);
        }
    }

private:
    std::vector<std::string> m_order;
    std::map<std::string, std::vector<double>> m_seconds;
};

struct FreshSide {
    const char *key;
    const char *name;
    double goal = 0;
};

/// In a child started with "--first <key>": decodes `bytes` once by the side of that key, timed, and
/// prints its time and checksum. Each side is given the reply as it reads it: the bytes as they arrived
/// for the wire layer and QJsonDocument, a padded copy and a parser of their own for simdjson's sides.
template <typename Decoders>
int printFirstDecode(const char *key, const QByteArray &bytes, Decoders decoders)
{
    const simdjson::padded_string padded(bytes.constData(), std::size_t(bytes.size()));
    simdjson::dom::parser domParser;
    simdjson::ondemand::parser onDemandParser;
    qint64 checksum = 0;
    const double milliseconds = measure(
        [&]() -> qint64 {
            if (std::strcmp(key, "qt") == 0)
                return decoders.qt(bytes);
            if (std::strcmp(key, "dom") == 0)
                return decoders.dom(domParser, padded);
            if (std::strcmp(key, "ondemand") == 0)
                return decoders.onDemand(onDemandParser, padded);
            return decoders.wire(bytes);
        },
        checksum).wall;
    std::printf("%.3f %lld\n", milliseconds, static_cast<long long>(checksum));
    return 0;
}

/// The first decode of every side, each in a new process of this program, the sides in turns; each side's
/// times and the first side's ratio to each other side, round by round. Needs a QCoreApplication.
inline int compareFirstDecodesInFreshProcesses(const std::string &title, const std::vector<FreshSide> &sides, int rounds)
{
    std::vector<std::vector<double>> times(sides.size());
    std::vector<QByteArray> checksums(sides.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < sides.size(); ++turn) {
            const std::size_t index = (turn + std::size_t(round)) % sides.size();
            QProcess process;
            process.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--first"), QString::fromLatin1(sides[index].key)});
            process.waitForFinished(-1);
            const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
            times[index].push_back(fields.value(0).toDouble());
            checksums[index] = fields.value(1);
        }
    }
    std::printf("%s: first decode in a fresh process (%d rounds in turns)\n", title.c_str(), rounds);
    int result = 0;
    for (std::size_t index = 0; index < sides.size(); ++index) {
        const Timing timing = timingOf(times[index]);
        std::printf("  %-44s min %9.3f ms  median %9.3f ms  max %9.3f ms  checksum %s\n", sides[index].name,
                    timing.minimum, timing.median, timing.maximum, checksums[index].constData());
    }
    for (std::size_t index = 1; index < sides.size(); ++index) {
        const Side first{sides[0].name, {}};
        const Side other{sides[index].name, {}};
        printRatio("first decode ", first, other, timingOf(times[0]), timingOf(times[index]),
                   roundRatios(times[0], times[index]), sides[index].goal);
        if (checksums[index] != checksums[0]) {
            std::printf("  CHECKSUM MISMATCH: %s read something else\n", sides[index].name);
            result = 1;
        }
    }
    std::fflush(stdout);
    return result;
}

} // namespace quendel::bench
