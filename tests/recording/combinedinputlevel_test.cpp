#include "recording/combinedinputlevel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quendel;

TEST(CombinedInputLevelTest, EveryFourthReportPublishesTheLouderLatestLevelClamped)
{
    std::vector<float> published;
    CombinedInputLevel level([&](float value) { published.push_back(value); });
    const struct {
        std::optional<float> microphone, system;
    } reports[] = {
        {0.3f, {}}, {{}, 0.6f}, {0.2f, {}}, {{}, 0.5f}, // the 4th: max(0.2, 0.5)
        {1.7f, {}}, {{}, 0.1f}, {0.4f, {}}, {2.0f, {}},  // the 8th: above 1 → 1
        {-0.5f, {}}, {{}, -0.2f}, {{}, -0.1f}, {-1.0f, {}}, // the 12th: negative → 0
    };
    for (const auto &report : reports)
        level.report(report.microphone, report.system);
    EXPECT_EQ(published, (std::vector<float>{0.5f, 1.0f, 0.0f}));

    level.reset();
    level.report(0.1f, {});
    level.report(0.1f, {});
    level.report(0.1f, {});
    EXPECT_EQ(published.size(), 3u); // the count starts again
    level.publishSilence();
    EXPECT_EQ(published.back(), 0.0f);
}
