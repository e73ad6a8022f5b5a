/*
 * Checks how a processing effect on a label settles its opacity, pulse, redaction and shimmer. The
 * first test builds a new effect for each combination of kind, focus and reduced motion and reads
 * the state straight after construction. The second keeps one effect alive and follows its pulse
 * over time, then changes focus and kind to see the pulse stop.
 */
#include "testsupport.h"
#include "transcripts/reader/transcriptprocessingeffect.h"
#include "ui/uitestsupport.h"

#include <QLabel>

namespace quendel {
namespace {

class ProcessingEffectTest : public test::ThemeTest {};

TEST_F(ProcessingEffectTest, OpacityRedactionAndMotionFollowKindFocusAndReduceMotion)
{
    using Kind = TranscriptProcessingKind;
    struct Case {
        const char *name;
        Kind kind;
        // No value means that focus is unknown, which differs from false: an action then pulses
        // instead of dimming to 0.42.
        std::optional<bool> focused;
        bool reduceMotion;
        qreal opacity;
        bool pulsing;
        bool redacted;
        bool shimmering;
    };
    const QList<Case> cases{
        {"live text", Kind::None, std::nullopt, false, 1.0, false, false, false},
        {"translation redacts and sweeps", Kind::Translation, std::nullopt, false, 1.0, false, true, true},
        {"translation under reduce motion still redacts", Kind::Translation, std::nullopt, true, 1.0, false, true, false},
        {"action, not the focused piece", Kind::Action, false, false, 0.42, false, false, false},
        {"action, the focused piece", Kind::Action, true, false, 1.0, false, false, false},
        {"action without focus information breathes", Kind::Action, std::nullopt, false, 1.0, true, false, false},
        {"action under reduce motion stays at full strength", Kind::Action, false, true, 1.0, false, false, false},
    };
    for (const Case &c : cases) {
        // Set for each case before the effect is built, so the value of the case before cannot
        // carry over.
        appearance().setReduceMotion(c.reduceMotion);
        QLabel label(QStringLiteral("Some text that waits"));
        label.resize(300, 80);
        label.show();
        TranscriptProcessingEffect effect(&label, c.kind, c.focused);
        EXPECT_EQ(effect.targetOpacity(), c.opacity) << c.name;
        EXPECT_EQ(effect.isPulsing(), c.pulsing) << c.name;
        EXPECT_EQ(effect.isRedacted(), c.redacted) << c.name;
        EXPECT_EQ(effect.isShimmering(), c.shimmering) << c.name;
    }
}

TEST_F(ProcessingEffectTest, BreathesOnceASecondAndRestartsWhenThePulseChanges)
{
    QLabel label(QStringLiteral("Some text"));
    label.show();
    TranscriptProcessingEffect effect(&label, TranscriptProcessingKind::Action);
    // Waiting for rest, then for its end, then for rest again shows a repeating pulse, not a
    // single fade.
    ASSERT_TRUE(test::waitUntil([&] { return effect.isResting(); }, std::chrono::seconds(3)));
    EXPECT_EQ(effect.targetOpacity(), 0.42);
    ASSERT_TRUE(test::waitUntil([&] { return !effect.isResting(); }, std::chrono::seconds(3)));
    ASSERT_TRUE(test::waitUntil([&] { return effect.isResting(); }, std::chrono::seconds(3)));
    // The target is 0.42 before and after this call, so only the resting and pulsing flags show
    // that the pulse has ended.
    effect.setFocused(false);
    EXPECT_FALSE(effect.isResting());
    EXPECT_FALSE(effect.isPulsing());
    EXPECT_EQ(effect.targetOpacity(), 0.42);
    effect.setKind(TranscriptProcessingKind::None);
    EXPECT_TRUE(test::waitUntil([&] { return effect.opacity() == 1.0; }));
}

} // namespace
} // namespace quendel
