// The Ask home: what it shows for each situation, its size rules and the chips' questions.

#include "ask/screen/askhomesurface.h"
#include "ask/screen/asksuggestionchip.h"
#include "ui/uitestsupport.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quendel {
namespace {

class AskHomeSurfaceTest : public test::ThemeTest {
protected:
    AskHomeSurface surface{new QLineEdit, defaultAskSuggestions()};
};

TEST_F(AskHomeSurfaceTest, TheSituationDecidesBetweenTheStateBlockAndTheChips)
{
    using Block = AskHomeSurface::StateBlock;
    struct Case {
        bool available;
        int count;
        Block block;
        bool chips;
    };
    const Case cases[] = {
        {false, 0, Block::unavailable, false},
        {false, 12, Block::unavailable, false},
        {true, 0, Block::firstConversation, false},
        {true, 1, Block::none, true},
        {true, -1, Block::none, false},
    };
    for (const Case &c : cases) {
        surface.setAvailable(c.available);
        surface.setTranscriptCount(c.count);
        EXPECT_EQ(surface.stateBlock(), c.block) << c.available << " " << c.count;
        EXPECT_EQ(surface.showsSuggestions(), c.chips) << c.available << " " << c.count;
    }
}

TEST_F(AskHomeSurfaceTest, TheGreetingAndMarginsFollowTheSurfacesSize)
{
    surface.resize(499, 600);
    EXPECT_EQ(surface.greetingPixelSize(), 30);
    EXPECT_EQ(surface.columnMargins(), QMargins(20, 28, 20, 30));
    surface.resize(500, 601);
    EXPECT_EQ(surface.greetingPixelSize(), 38);
    EXPECT_EQ(surface.columnMargins(), QMargins(32, 28, 32, 90));
}

TEST_F(AskHomeSurfaceTest, AChipAsksItsPromptAndTheChipsComeInTheirOrder)
{
    ASSERT_EQ(surface.chips().size(), 6);
    QStringList titles;
    for (auto *chip : surface.chips())
        titles << chip->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Weekly recap"), QStringLiteral("Action items"),
                                   QStringLiteral("Key decisions"), QStringLiteral("Meeting preparation"),
                                   QStringLiteral("Recurring topics"), QStringLiteral("Find a conversation")}));

    QSignalSpy chosen(&surface, &AskHomeSurface::suggestionChosen);
    surface.chips().first()->click();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toString(), QStringLiteral("Summarize my conversations from this week."));
}

} // namespace
} // namespace quendel
