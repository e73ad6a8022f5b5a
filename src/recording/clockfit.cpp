#include "recording/clockfit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace quendel {

namespace {

constexpr std::size_t minimumPoints = 8;
// A step needs this many points, and this long a stretch, on either side: less is a passing stall
// or the reports' own unrest, not a lasting step.
constexpr std::size_t pointsPerSide = 4;
constexpr double secondsPerSide = 5.0;
constexpr std::size_t mostSteps = 8;
// Smaller steps are the reports' own wander.
constexpr double smallestStepNanos = 2e6;
// How much of a step must lie between two neighbouring points.
constexpr double abruptShare = 0.6;
// How far a step's levels must stand apart against the points' noise (a squared t statistic).
constexpr double stepSignificance = 100.0;
constexpr double smallestCorrectionNanos = 1e6;
// A shorter stretch tells too little of its clock: the reports' settling after a reconnection
// alone can look like a drift of hundreds of parts per million there.
constexpr double shortestDriftSeconds = 10.0;
constexpr double uncertaintyPerCorrection = 0.2;
// Points further than this many deviations (and a tenth of a millisecond) off are a stall or a
// late report, and are left out.
constexpr double strayDeviations = 3.0;
constexpr double strayFloorNanos = 1e5;
constexpr double madToDeviation = 1.4826;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Points [first, last) of one level: a common slope, an intercept per level.
struct Level {
    std::size_t first = 0;
    std::size_t last = 0;
    double intercept = 0;
};

// Sums over points for a least-squares line, and the spreads they give.
struct Sums {
    double n = 0, x = 0, y = 0, xx = 0, xy = 0, yy = 0;

    Sums plus(double px, double py) const { return {n + 1, x + px, y + py, xx + px * px, xy + px * py, yy + py * py}; }
    Sums minus(const Sums &o) const { return {n - o.n, x - o.x, y - o.y, xx - o.xx, xy - o.xy, yy - o.yy}; }
    double meanX() const { return n > 0 ? x / n : 0; }
    double meanY() const { return n > 0 ? y / n : 0; }
    double sxx() const { return n > 0 ? xx - x * x / n : 0; }
    double sxy() const { return n > 0 ? xy - x * y / n : 0; }
    double syy() const { return n > 0 ? yy - y * y / n : 0; }
};

struct Model {
    double slope = 0;
    double sxx = 0; // spread of the used points' frames around their levels' means
    std::vector<double> residuals;
};

class SpanFit {
public:
    SpanFit(std::span<const ClockFit::Point> points, double rate)
        : m_points(points)
        , m_rate(rate)
        , m_used(points.size(), true)
        , m_levels{Level{0, points.size(), 0}}
    {
    }

    Model model()
    {
        Model model;
        double sxy = 0;
        std::vector<double> meanFrames(m_levels.size(), 0.0);
        for (std::size_t l = 0; l < m_levels.size(); ++l) {
            Level &level = m_levels[l];
            double n = 0, x = 0, y = 0;
            for (std::size_t i = level.first; i < level.last; ++i) {
                if (m_used[i]) {
                    n += 1;
                    x += m_points[i].frames;
                    y += y_(i);
                }
            }
            if (n == 0)
                continue;
            meanFrames[l] = x /= n;
            level.intercept = y /= n; // at the level's mean frame, until the slope is known
            for (std::size_t i = level.first; i < level.last; ++i) {
                if (m_used[i]) {
                    model.sxx += (m_points[i].frames - x) * (m_points[i].frames - x);
                    sxy += (m_points[i].frames - x) * (y_(i) - y);
                }
            }
        }
        model.slope = model.sxx > 0 ? sxy / model.sxx : 0;
        model.residuals.resize(m_points.size());
        for (std::size_t l = 0; l < m_levels.size(); ++l) {
            Level &level = m_levels[l];
            level.intercept -= model.slope * meanFrames[l];
            for (std::size_t i = level.first; i < level.last; ++i)
                model.residuals[i] = y_(i) - level.intercept - model.slope * m_points[i].frames;
        }
        return model;
    }

    // Leaves out the points that stray from the model.
    void dropStrays(const Model &model)
    {
        std::vector<double> deviations;
        for (double residual : model.residuals)
            deviations.push_back(std::fabs(residual));
        const double limit = strayDeviations * madToDeviation * median(deviations) + strayFloorNanos;
        for (std::size_t i = 0; i < m_points.size(); ++i)
            m_used[i] = deviations[i] <= limit;
    }

    // The points' own noise: from the differences of neighbours, which a step touches only once.
    // Reports that jump back and forth every few seconds count as noise as large as their jumps.
    double noise(const Model &model) const
    {
        std::vector<double> differences;
        std::vector<double> deviations;
        std::optional<std::size_t> previous;
        for (std::size_t i = 0; i < m_points.size(); ++i) {
            if (!m_used[i])
                continue;
            if (previous)
                differences.push_back(std::fabs(model.residuals[i] - model.residuals[*previous]));
            deviations.push_back(std::fabs(model.residuals[i]));
            previous = i;
        }
        return madToDeviation * std::max(median(differences) / std::sqrt(2.0), median(deviations) / 2);
    }

    // Splits the level with the most telling step in two; false when no step stands out. Each
    // place is tried with a line of its own slope and a level either side of it: a step that a
    // single line took for part of its slope would not show against that line.
    bool splitAtStep(const Model &model)
    {
        const double sigma = std::max(noise(model), 1.0);
        double best = 0;
        std::size_t bestLevel = 0;
        std::size_t bestAt = 0;
        for (std::size_t l = 0; l < m_levels.size(); ++l) {
            const Level &level = m_levels[l];
            std::vector<std::size_t> used;
            for (std::size_t i = level.first; i < level.last; ++i)
                if (m_used[i])
                    used.push_back(i);
            if (used.size() < 2 * pointsPerSide)
                continue;
            // Running sums of the used points, frames in seconds from the level's first point.
            const double origin = m_points[used.front()].frames;
            std::vector<Sums> before(used.size() + 1);
            for (std::size_t k = 0; k < used.size(); ++k)
                before[k + 1] = before[k].plus((m_points[used[k]].frames - origin) / m_rate, y_(used[k]));
            const Sums &all = before.back();
            const double single = all.syy() - (all.sxx() > 0 ? all.sxy() * all.sxy() / all.sxx() : 0);
            const double first = m_points[used.front()].frames;
            const double last = m_points[used.back()].frames;
            for (std::size_t k = pointsPerSide; k + pointsPerSide <= used.size(); ++k) {
                const double at = m_points[used[k]].frames;
                if (at - first < secondsPerSide * m_rate || last - at < secondsPerSide * m_rate)
                    continue;
                const Sums left = before[k];
                const Sums right = all.minus(left);
                const double sxx = left.sxx() + right.sxx();
                if (sxx <= 0)
                    continue;
                const double slope = (left.sxy() + right.sxy()) / sxx;
                const double split = left.syy() + right.syy() - slope * (left.sxy() + right.sxy());
                const double step = (right.meanY() - slope * right.meanX()) - (left.meanY() - slope * left.meanX());
                const double statistic = (single - split) / (sigma * sigma);
                // A step happens from one point to the next; a slow wander that adds up to as much
                // is no step.
                const double jump = (y_(used[k]) - y_(used[k - 1])) - slope * (m_points[used[k]].frames - m_points[used[k - 1]].frames) / m_rate;
                const bool abrupt = jump * step > 0 && std::fabs(jump) >= abruptShare * std::fabs(step);
                if (std::fabs(step) >= smallestStepNanos && abrupt && statistic >= stepSignificance && statistic > best) {
                    best = statistic;
                    bestLevel = l;
                    bestAt = used[k];
                }
            }
        }
        if (best == 0)
            return false;
        const Level split = m_levels[bestLevel];
        m_levels[bestLevel].last = bestAt;
        m_levels.insert(m_levels.begin() + std::ptrdiff_t(bestLevel) + 1, Level{bestAt, split.last, 0});
        return true;
    }

    const std::vector<Level> &levels() const { return m_levels; }
    // The uncertainty of the slope. Residuals that follow each other (a slow wander of the
    // reports) tell less than as many independent ones: they count as fewer points.
    double slopeUncertainty(const Model &model) const
    {
        std::vector<double> deviations;
        std::vector<double> used;
        for (std::size_t i = 0; i < m_points.size(); ++i) {
            if (m_used[i]) {
                deviations.push_back(std::fabs(model.residuals[i]));
                used.push_back(model.residuals[i]);
            }
        }
        double lagged = 0, squares = 0;
        for (std::size_t i = 0; i < used.size(); ++i) {
            squares += used[i] * used[i];
            if (i > 0)
                lagged += used[i] * used[i - 1];
        }
        const double correlation = squares > 0 ? std::clamp(lagged / squares, 0.0, 0.99) : 0.0;
        const double sigma = madToDeviation * median(deviations);
        return model.sxx > 0 ? sigma / std::sqrt(model.sxx) * std::sqrt((1 + correlation) / (1 - correlation))
                             : std::numeric_limits<double>::infinity();
    }

private:
    double y_(std::size_t i) const { return m_points[i].start - m_points[0].start; }

    std::span<const ClockFit::Point> m_points;
    double m_rate;
    std::vector<bool> m_used;
    std::vector<Level> m_levels;
};

} // namespace

std::vector<ClockSpan> ClockFit::fit(std::span<const Point> points, std::uint64_t firstFrame, double nominalRate)
{
    if (!(nominalRate > 0))
        return {ClockSpan{firstFrame, std::nullopt, 0}};
    if (points.size() < minimumPoints || points.back().frames - points.front().frames < shortestDriftSeconds * nominalRate)
        return {ClockSpan{firstFrame, std::nullopt, 0, {}, true}};

    SpanFit fit(points, nominalRate);
    Model model;
    for (std::size_t steps = 0;; ++steps) {
        for (int round = 0; round < 2; ++round) {
            model = fit.model();
            fit.dropStrays(model);
        }
        model = fit.model();
        if (steps == mostSteps || !fit.splitAtStep(model))
            break;
    }

    // start(f) = true start + f (1e9 / true rate − 1e9 / nominal rate)
    std::optional<double> rate;
    const double length = points.back().frames - points.front().frames;
    const double correction = std::fabs(model.slope) * length;
    const double uncertainty = fit.slopeUncertainty(model) * length;
    if (correction >= smallestCorrectionNanos && uncertainty <= uncertaintyPerCorrection * correction)
        rate = 1e9 / (model.slope + 1e9 / nominalRate);

    std::vector<ClockSpan> spans{ClockSpan{firstFrame, rate, 0}};
    const std::vector<Level> &levels = fit.levels();
    for (std::size_t l = 1; l < levels.size(); ++l) {
        // The step lies between the middles of the two points' estimates: there the median turns.
        const Point &before = points[levels[l].first - 1];
        const Point &after = points[levels[l].first];
        const double at = ((before.from + before.frames) / 2 + (after.from + after.frames) / 2) / 2;
        spans.push_back(ClockSpan{std::max(firstFrame, std::uint64_t(std::llround(at))), rate,
                                  std::llround(levels[l].intercept - levels[l - 1].intercept)});
    }
    return spans;
}

} // namespace quendel
