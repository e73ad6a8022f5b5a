/*
 * Checks the recording HUD's level meter and buttons without a running recording. The meter tests
 * pass in a function that supplies the level and call tick() by hand, so each sample is known
 * exactly and no timer has to fire. They follow a level from its target through smoothing and the
 * stored samples to the painted bars. The button tests compare the style functions with a table,
 * then paint a real button and read its pixels.
 */
#include "recording/hud/hudactionbutton.h"
#include "recording/hud/hudstyle.h"
#include "recording/hud/hudwaveformview.h"
#include "ui/uitestsupport.h"

#include <cmath>
#include <limits>

using namespace quendel;
using namespace quendel::test;

namespace {

class HUDControlsTest : public ThemeTest {};

TEST_F(HUDControlsTest, LevelTargetCurve)
{
    // Non-finite input counts as silence, so a clamp alone is not enough: it would turn +infinity
    // into 1. The curve lifts quiet sound: a straight line reaching 1 at 0.625 would give 0.16 for
    // 0.1, not 0.3038.
    const struct {
        double level;
        double target;
    } rows[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {std::numeric_limits<double>::infinity(), 0.0},
        {-std::numeric_limits<double>::infinity(), 0.0},
        {-0.4, 0.0},
        {0.0, 0.0},
        {0.1, 0.3038},
        {0.625, 1.0},
        {3.0, 1.0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.level);
        EXPECT_NEAR(HUDWaveformView::target(row.level), row.target, 0.001);
    }
}

TEST_F(HUDControlsTest, LevelRisesQuicklyAndFallsSlowlyWithBarsScrollingLeft)
{
    double input = 1.0;
    // The lambda captures `input` by reference, so assigning to it later changes what the next
    // tick reads.
    HUDWaveformView meter([&] { return input; }, hud::recordingColor());
    meter.tick();
    EXPECT_EQ(meter.level(), 0.0) << "no sampling while not recording";
    meter.setRecording(true);
    meter.tick();
    // A rise covers 68 % of the gap to the target, which is 1 here: 0 goes to 0.68, then 0.68 +
    // 0.32 × 0.68 = 0.8976.
    EXPECT_NEAR(meter.level(), 0.68, 1e-9);
    meter.tick();
    EXPECT_NEAR(meter.level(), 0.8976, 1e-9);
    input = 0.0;
    meter.tick();
    // A fall keeps 78 % of the level per tick, here about 0.700.
    EXPECT_NEAR(meter.level(), 0.8976 * 0.78, 1e-9);
    const auto &samples = meter.samples();
    // Index 15 holds the newest sample and older ones move towards 0; samples[12] is still silent
    // after three recorded ticks.
    EXPECT_NEAR(samples[15], 0.8976 * 0.78, 1e-9);
    EXPECT_NEAR(samples[14], 0.8976, 1e-9);
    EXPECT_NEAR(samples[13], 0.68, 1e-9);
    EXPECT_EQ(samples[12], 0.0);

    // Any change of the recording flag starts from silence again.
    meter.setRecording(false);
    EXPECT_EQ(meter.level(), 0.0);
    EXPECT_EQ(meter.samples(), HUDWaveformView::Samples{});
}

TEST_F(HUDControlsTest, ReduceMotionDrawsEqualBarsAndSamplesSlower)
{
    double input = 0.3;
    HUDWaveformView meter([&] { return input; }, hud::recordingColor());
    EXPECT_EQ(meter.tickInterval(), 50);
    appearance().setReduceMotion(true);
    // The meter already exists when the setting changes, so the interval has to follow it live.
    EXPECT_EQ(meter.tickInterval(), 250);
    meter.setRecording(true);
    // Up, down and up again, so equal bars are checked in both directions of the smoothing.
    for (double level : {0.3, 0.05, 0.6}) {
        input = level;
        meter.tick();
        const auto &samples = meter.samples();
        for (double sample : samples)
            EXPECT_EQ(sample, meter.level());
    }
}

TEST_F(HUDControlsTest, IdleMeterDrawsFlatGreyBarsWhateverItSampled)
{
    HUDWaveformView meter([] { return 1.0; }, hud::recordingColor());
    meter.setRecording(true);
    for (int i = 0; i < 20; ++i)
        meter.tick();
    const QImage live = render(meter);
    // Full bars reach the top row; the red of the tint shows.
    EXPECT_GT(inkPixels(live.copy(0, 0, 78, 2), Qt::transparent), 10);
    meter.setRecording(false);
    const QImage idle = render(meter);
    EXPECT_EQ(inkPixels(idle.copy(0, 0, 78, 8), Qt::transparent), 0) << "bars are 3 px high, centred";
    // Integer division makes x 2, a column inside the first bar.
    const QColor bar = idle.pixelColor(78 / 32, 10);
    EXPECT_EQ(bar.red(), 255);
    EXPECT_NEAR(bar.alphaF(), 0.35, 0.02);
}

TEST_F(HUDControlsTest, ButtonLooks)
{
    // A disabled button is drawn at 55 %; increased contrast darkens only the primary red.
    const struct {
        const char *name;
        // In these initializers the first two flags are primary and enabled, the fourth is pressed
        // and the fifth is increased contrast.
        hud::ButtonLook look;
        QColor base;
        qreal opacity;
    } rows[] = {
        {"primary", {true, true}, hud::recordingColor(), 1.0},
        {"primary disabled", {true, false}, hud::recordingColor(), 0.55},
        {"secondary disabled", {false, false}, hud::white(0.1), 0.55},
        {"primary, increased contrast", {true, true, false, false, true}, QColor::fromRgbF(0.82f, 0.2f, 0.18f), 1.0},
        {"secondary, increased contrast", {false, true, false, false, true}, hud::white(0.1), 1.0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hud::buttonBaseColor(row.look), row.base);
        EXPECT_EQ(hud::buttonOpacity(row.look), row.opacity);
    }
    hud::ButtonLook pressed{true, true, false, true};
    EXPECT_EQ(hud::buttonScale(pressed), 0.985);
    pressed.reduceMotion = true;
    EXPECT_EQ(hud::buttonScale(pressed), 1.0);
}

TEST_F(HUDControlsTest, DisabledButtonIsDrawnAtReducedOpacity)
{
    HUDActionButton button(QStringLiteral("Send"), QStringLiteral("paperplane.fill"), true);
    button.resize(200, 30);
    // Eight pixels in is still within the 10 px padding, so the sample hits the background and not
    // the symbol or title.
    const QColor enabled = render(button).pixelColor(8, 15);
    button.setEnabled(false);
    const QColor disabled = render(button).pixelColor(8, 15);
    EXPECT_TRUE(near(enabled, hud::recordingColor(), 3)) << describe(enabled);
    EXPECT_NEAR(disabled.alphaF(), 0.55, 0.02) << describe(disabled);

    HUDActionButton compact(QStringLiteral("Discard"), QStringLiteral("trash"), false, true);
    EXPECT_EQ(compact.symbolSize(), 10);
    EXPECT_EQ(compact.titleSize(), 11);
    EXPECT_EQ(compact.horizontalPadding(), 8);
    EXPECT_EQ(button.horizontalPadding(), 10);
}

} // namespace
