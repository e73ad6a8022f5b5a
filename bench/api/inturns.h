#pragma once

// Competing sides of one benchmark, timed in turns in the same process: each round runs every side once,
// the side that starts moving along a place each round. Every side returns a checksum of what it read, and
// the sides must agree on it, so their work is provably the same.

#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace quendel::bench {

struct Side {
    std::string name;
    std::function<qint64()> run;
    /// The largest ratio of the first side to this one that the first side aims for (0: none).
    double goal = 0;
};

struct Timing {
    double minimum = 0;
    double median = 0;
};

inline Timing timingOf(std::vector<double> milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    return {milliseconds.front(), milliseconds[milliseconds.size() / 2]};
}

inline double millisecondsOf(const std::function<qint64()> &run, qint64 &checksum)
{
    const auto start = std::chrono::steady_clock::now();
    checksum = run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// Runs `rounds` rounds, prints every side's minimum and median time and the first side's ratio to each of
/// the others. Returns 1 when the checksums disagree.
inline int compareInTurns(const std::string &title, const std::vector<Side> &sides, int rounds)
{
    std::vector<std::vector<double>> times(sides.size());
    std::vector<qint64> checksums(sides.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < sides.size(); ++turn) {
            const std::size_t index = (turn + std::size_t(round)) % sides.size();
            times[index].push_back(millisecondsOf(sides[index].run, checksums[index]));
        }
    }
    std::printf("%s (%d rounds in turns)\n", title.c_str(), rounds);
    std::vector<Timing> timings;
    for (std::size_t index = 0; index < sides.size(); ++index) {
        timings.push_back(timingOf(times[index]));
        std::printf("  %-44s min %9.3f ms  median %9.3f ms  checksum %lld\n", sides[index].name.c_str(),
                    timings[index].minimum, timings[index].median, static_cast<long long>(checksums[index]));
    }
    int result = 0;
    for (std::size_t index = 1; index < sides.size(); ++index) {
        const double minimumRatio = timings[0].minimum / timings[index].minimum;
        const double medianRatio = timings[0].median / timings[index].median;
        std::printf("  ratio %s / %s: min %.3f  median %.3f", sides[0].name.c_str(), sides[index].name.c_str(),
                    minimumRatio, medianRatio);
        if (sides[index].goal > 0)
            std::printf("  (goal <= %.2f: %s)", sides[index].goal, medianRatio <= sides[index].goal ? "met" : "missed");
        std::printf("\n");
        if (checksums[index] != checksums[0]) {
            std::printf("  CHECKSUM MISMATCH: %s read something else\n", sides[index].name.c_str());
            result = 1;
        }
    }
    std::fflush(stdout);
    return result;
}

} // namespace quendel::bench
