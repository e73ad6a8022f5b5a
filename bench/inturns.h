#pragma once

// Competing sides of one benchmark, timed in turns in the same process: each round runs every side once,
// the side that starts moving along a place each round. Every side returns a checksum of what it read or
// made, and the sides must agree on it, so their work is provably the same.

#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace quendel::bench {

struct Side {
    std::string name;
    std::function<qint64()> run;
    /// The largest ratio of the first side to this one that the first side aims for (0: none), in wall
    /// time and, where CPU time is compared, in CPU time.
    double goal = 0;
    double cpuGoal = 0;
};

struct Timing {
    double minimum = 0;
    double median = 0;
    double maximum = 0;
};

inline Timing timingOf(std::vector<double> milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    return {milliseconds.front(), milliseconds[milliseconds.size() / 2], milliseconds.back()};
}

/// User and system time of this process's threads and of its finished child processes, in ms.
inline double cpuMilliseconds()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
    return total;
}

struct Measured {
    double wall = 0;
    double cpu = 0;
};

inline Measured measure(const std::function<qint64()> &run, qint64 &checksum)
{
    const double cpuBefore = cpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    checksum = run();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return {wall, cpuMilliseconds() - cpuBefore};
}

/// The first side's time over the other's in each round: how far single rounds stray from the medians.
inline Timing roundRatios(const std::vector<double> &ours, const std::vector<double> &theirs)
{
    std::vector<double> ratios;
    for (std::size_t round = 0; round < ours.size(); ++round)
        ratios.push_back(ours[round] / theirs[round]);
    return timingOf(ratios);
}

inline void printRatio(const char *what, const Side &first, const Side &other, Timing ours, Timing theirs,
                       Timing perRound, double goal)
{
    const double medianRatio = ours.median / theirs.median;
    std::printf("  %sratio %s / %s: min %.3f  median %.3f  (rounds %.3f to %.3f)", what, first.name.c_str(),
                other.name.c_str(), ours.minimum / theirs.minimum, medianRatio, perRound.minimum, perRound.maximum);
    if (goal > 0)
        std::printf("  goal <= %.2f: %s", goal, medianRatio <= goal ? "met" : "missed");
    std::printf("\n");
}

enum class Cpu { ignored, compared };

/// Runs `rounds` rounds, prints every side's minimum, median and maximum time and the first side's ratio to each of
/// the others (in CPU time too when `cpu` says so). Returns 1 when the checksums disagree.
inline int compareInTurns(const std::string &title, const std::vector<Side> &sides, int rounds, Cpu cpu = Cpu::ignored)
{
    std::vector<std::vector<double>> walls(sides.size());
    std::vector<std::vector<double>> cpus(sides.size());
    std::vector<qint64> checksums(sides.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < sides.size(); ++turn) {
            const std::size_t index = (turn + std::size_t(round)) % sides.size();
            const Measured measured = measure(sides[index].run, checksums[index]);
            walls[index].push_back(measured.wall);
            cpus[index].push_back(measured.cpu);
        }
    }
    std::printf("%s (%d rounds in turns)\n", title.c_str(), rounds);
    std::vector<Timing> wallTimings;
    std::vector<Timing> cpuTimings;
    for (std::size_t index = 0; index < sides.size(); ++index) {
        wallTimings.push_back(timingOf(walls[index]));
        cpuTimings.push_back(timingOf(cpus[index]));
        std::printf("  %-44s min %9.3f ms  median %9.3f ms  max %9.3f ms", sides[index].name.c_str(),
                    wallTimings[index].minimum, wallTimings[index].median, wallTimings[index].maximum);
        if (cpu == Cpu::compared)
            std::printf("  CPU min %9.3f ms  median %9.3f ms  max %9.3f ms", cpuTimings[index].minimum,
                        cpuTimings[index].median, cpuTimings[index].maximum);
        std::printf("  checksum %lld\n", static_cast<long long>(checksums[index]));
    }
    int result = 0;
    for (std::size_t index = 1; index < sides.size(); ++index) {
        printRatio(cpu == Cpu::compared ? "wall " : "", sides[0], sides[index], wallTimings[0], wallTimings[index],
                   roundRatios(walls[0], walls[index]), sides[index].goal);
        if (cpu == Cpu::compared)
            printRatio("CPU ", sides[0], sides[index], cpuTimings[0], cpuTimings[index],
                       roundRatios(cpus[0], cpus[index]), sides[index].cpuGoal);
        if (checksums[index] != checksums[0]) {
            std::printf("  CHECKSUM MISMATCH: %s read something else\n", sides[index].name.c_str());
            result = 1;
        }
    }
    std::fflush(stdout);
    return result;
}

} // namespace quendel::bench
