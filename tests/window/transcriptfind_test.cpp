/*
 * Tests searching inside a loaded transcript, from the state that holds the query to the bar and
 * button the user sees. A query or a speaker filter set on the account state turns into a list of
 * passages, and stepping through that list publishes a passage navigation and updates the counter.
 * Most tests follow one order: load utterances, open find, set the query, let the state settle,
 * then read the matches. Some tests set the state directly, while others build the widgets on the
 * same state and work through clicks and key presses, so both routes have to end in the same
 * result.
 */
#include "window/transcriptfind.h"

#include "readertranscriptfixture.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "ui/design/palette.h"
#include "ui/design/theme.h"
#include "window/transcriptfindbar.h"
#include "window/transcriptfindbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using standin::Reply;

namespace {

/// Six utterances of two "alpha" each: twelve matches. Utterance 3 is blank.
nlohmann::json twelveAlphas()
{
    // Indexes run from 0 to 6, and index 3 gets two spaces, leaving six utterances with text. Each
    // of those holds the word once in lower case and once capitalised, so a count of 12 is reached
    // only if case is ignored.
    return alternatingUtterances(7, [](int i) { return i == 3 ? "  " : "alpha and Alpha"; });
}

class TranscriptFindTest : public ReaderTranscriptFixture {
protected:
    AccountViewState &state() { return controller->state(); }
    TranscriptFind &find() { return controller->find(); }

    // Sets the query without opening find, so a test opens the bar first. The matches are read
    // only after settle().
    void search(const QString &query)
    {
        state().setFindQuery(query);
        settle();
    }
};

TEST_F(TranscriptFindTest, StepsWrapAroundAndEachStepIsANewRequest)
{
    openWith(twelveAlphas());
    find().toggleFindBar();
    search(QStringLiteral("alpha"));
    // Asserted rather than expected, because the lines below take the first and last match and
    // count steps up to 12.
    ASSERT_EQ(state().findMatches().size(), 12);
    EXPECT_EQ(find().counterText(), QStringLiteral("1 / 12"));
    EXPECT_EQ(state().passageNavigation()->passage, state().findMatches().first()) << "the first match is shown";

    // The search already stands on match 1, so eleven steps reach match 12. The twelfth step wraps
    // to 1, and one step back from there wraps to 12.
    for (int i = 0; i < 11; ++i)
        find().moveFindMatch(+1);
    EXPECT_EQ(find().counterText(), QStringLiteral("12 / 12"));
    find().moveFindMatch(+1);
    EXPECT_EQ(find().counterText(), QStringLiteral("1 / 12"));
    EXPECT_EQ(state().passageNavigation()->passage, state().findMatches().first());
    find().moveFindMatch(-1);
    EXPECT_EQ(find().counterText(), QStringLiteral("12 / 12"));
    EXPECT_EQ(state().passageNavigation()->passage, state().findMatches().last());
}

// What a query finds, with and without the speaker filter.
TEST_F(TranscriptFindTest, MatchesIgnoreCaseAndAccentsAndTheFilterTakesWholeUtterances)
{
    // Utterance 2 is blank and its speaker has spaces around the name. Utterance 3 has text with
    // spaces on both sides, which matters for the offsets expected below.
    openWith(nlohmann::json::array({utteranceJson("Ann", "Un CAFÉ, s'il vous plaît", 0),
                                    utteranceJson("Bob", "café au lait", 1000), utteranceJson(" Ann ", "\n", 2000),
                                    utteranceJson("Ann", "  Ja, gern.  ", 3000)}));
    struct Case {
        QString query;
        std::optional<QString> speaker;
        // A passage is an utterance index with a range of start and length. No range means the
        // whole utterance.
        QList<TranscriptPassage> expected;
    };
    // In "Un CAFÉ" the word starts at 3 and is 4 long, so the accented letter counts as one
    // position. A blank query with a speaker gives that speaker's whole utterances, 0 and 3 but
    // not the blank 2, and without a speaker it gives nothing. "gern" starts at 4 because offsets
    // count from the trimmed text "Ja, gern.", not from the padded source.
    const QList<Case> cases{
        {QStringLiteral("cafe"), std::nullopt, {{0, TextRange{3, 4}}, {1, TextRange{0, 4}}}},
        {QStringLiteral("cafe"), QStringLiteral("Ann"), {{0, TextRange{3, 4}}}},
        {QStringLiteral("   "), QStringLiteral("Ann"), {{0, std::nullopt}, {3, std::nullopt}}},
        {QStringLiteral("   "), std::nullopt, {}},
        {QStringLiteral("GERN"), std::nullopt, {{3, TextRange{4, 4}}}},
    };
    // Opened once, outside the loop, since a second toggle would close it again.
    find().toggleFindBar();
    for (const Case &entry : cases) {
        // The cases share one state, so each sets the filter as well as the query. Passing no
        // speaker clears the filter left by the case before.
        state().setFindSpeaker(entry.speaker);
        search(entry.query);
        EXPECT_EQ(state().findMatches(), entry.expected)
            << entry.query.toStdString() << " / " << entry.speaker.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST_F(TranscriptFindTest, ClearingTheSpeakerWithAnEmptyQueryLeavesNoMatches)
{
    openWith(twelveAlphas());
    TranscriptFindBar bar(state(), find());
    // Opens find by itself and filters by speaker while the query stays empty, so the matches are
    // whole utterances. The speakers alternate, which gives Bob 1, 3 and 5, and 3 is the blank
    // one.
    find().showSpeakerStatements(QStringLiteral("Bob"));
    settle();
    EXPECT_TRUE(state().isFindPresented());
    EXPECT_EQ(state().findMatches().size(), 2) << "Bob's blank utterance is left out";
    EXPECT_EQ(bar.speakerButton()->text(), QStringLiteral("Bob"));

    // A click on the speaker button drops the filter. With neither query nor speaker left, the
    // counter reads "0" and not a pair such as "0 / 0".
    bar.speakerButton()->click();
    settle();
    EXPECT_TRUE(state().findMatches().isEmpty());
    EXPECT_EQ(bar.counter()->text(), QStringLiteral("0"));
    EXPECT_FALSE(bar.previousButton()->isEnabled());
    EXPECT_FALSE(bar.nextButton()->isEnabled());
    // The bar is never shown here, so isVisible() would be false for its children in any case.
    // isHidden() reads the button's own flag.
    EXPECT_TRUE(bar.speakerButton()->isHidden());
}

TEST_F(TranscriptFindTest, OpeningFindLeavesATranslationAndSearchesTheOriginal)
{
    openWith(nlohmann::json::array({utteranceJson("Ann", "Good morning", 0), utteranceJson("Bob", "Morning!", 900)}));
    // A German translation in speaker rows shows.
    state().setSelectedTranslationCode(QStringLiteral("de"));
    state().setSelectedTranslationType(TranscriptTranslationType::Utterances);
    state().setSelectedTranslation(QStringLiteral("German"));
    // The reader keeps its own selection beside the one in the account state. Both are set here,
    // and both must be empty once find has opened.
    controller->readerState().setSelectedTranslation(QStringLiteral("German"), QStringLiteral("de"),
                                                     TranscriptTranslationType::Utterances);
    state().setUtterancesVisible(false);
    settle();

    find().toggleFindBar();
    search(QStringLiteral("morning"));
    EXPECT_FALSE(state().selectedTranslationCode().has_value());
    EXPECT_FALSE(controller->readerState().selectedTranslationCode().has_value());
    EXPECT_TRUE(state().isUtterancesVisible()) << "the original's speaker rows";
    // The range in "Morning!" is 7 long and stops before the exclamation mark.
    EXPECT_EQ(state().findMatches(),
              (QList<TranscriptPassage>{{0, TextRange{5, 7}}, {1, TextRange{0, 7}}}));
}

TEST_F(TranscriptFindTest, ChangingTheTranslationWhileFindShowsSearchesTheNewText)
{
    openWith(nlohmann::json::array({utteranceJson("Ann", "Good morning", 0), utteranceJson("Bob", "See you", 900)}));
    find().toggleFindBar();
    search(QStringLiteral("morgen"));
    EXPECT_TRUE(state().findMatches().isEmpty());

    const nlohmann::json german = nlohmann::json::array({{{"speaker", "Ann"}, {"text", "Guten Morgen"}},
                                                        {{"speaker", "Bob"}, {"text", "Bis dann"}}});
    // The reply has to be in place before translate() sends its request. The utterances travel as
    // a string of JSON inside the JSON body, hence the dump().
    server.once("GET", "/v1/transcript/t-2/translate", Reply::json(200, {{"code", 200}, {"utterances", german.dump()}}));
    TranscriptListViewModel &list = controller->transcriptsModel();
    list.translate(QStringLiteral("t-2"), QStringLiteral("de"), TranscriptTranslationType::Utterances);
    ASSERT_TRUE(waitUntil([&] { return list.translationUtterances().size() == 2; }));
    // The translation tab shows it.
    controller->readerState().setSelectedTranslation(QStringLiteral("German"), QStringLiteral("de"),
                                                     TranscriptTranslationType::Utterances);
    state().setSelectedTranslationType(TranscriptTranslationType::Utterances);
    state().setSelectedTranslationCode(QStringLiteral("de"));
    settle();
    // "Morgen" starts at 6 in "Guten Morgen". The query is not set again after the translation is
    // chosen, so the change of text alone has to renew the matches and move to the first one.
    const QList<TranscriptPassage> expected{{0, TextRange{6, 6}}};
    EXPECT_EQ(state().findMatches(), expected);
    ASSERT_TRUE(state().passageNavigation().has_value());
    EXPECT_EQ(state().passageNavigation()->passage, expected.first());
}

TEST_F(TranscriptFindTest, TheFindButtonTogglesFindAndTakesTheAccentWhileItShows)
{
    openWith(twelveAlphas());
    TranscriptFindButton button(state(), find());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Find in transcript (Ctrl+F)"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Find in transcript"));
    EXPECT_EQ(button.symbolColor(), Theme::shared().color(palette::workspaceSecondaryTextColor));
    button.click();
    EXPECT_TRUE(state().isFindPresented());
    // No settle() comes between the click and this check, so the colour has to change within the
    // click itself.
    EXPECT_EQ(button.symbolColor(), Theme::shared().color(palette::workspaceAccentColor));
    button.click();
    EXPECT_FALSE(state().isFindPresented());
}

TEST_F(TranscriptFindTest, WithoutALoadedDetailFindDoesNotOpen)
{
    // Starts the controller without opening a transcript, so there is nothing to search.
    await(controller->start());
    find().toggleFindBar();
    find().openFindBar();
    EXPECT_FALSE(state().isFindPresented());
}

// The bar: Return steps, Escape closes, the desktop's keys step both ways.
TEST_F(TranscriptFindTest, TheBarsKeysStepThroughMatchesAndEscapeCloses)
{
    openWith(twelveAlphas());
    QWidget window;
    // The window owns the bar and is a local, so the bar is gone before the fixture's state and
    // find that it refers to.
    auto *bar = new TranscriptFindBar(state(), find(), &window);
    window.resize(600, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    find().toggleFindBar();
    settle();
    ASSERT_TRUE(bar->isVisible());
    // Keyboard focus can be demanded only of an active window, and some desktops don't activate a
    // window when it is shown.
    EXPECT_TRUE(bar->field()->hasFocus() || !window.isActiveWindow()) << "opening focuses the field";

    QTest::keyClicks(bar->field(), QStringLiteral("alpha"));
    settle();
    ASSERT_EQ(state().findMatches().size(), 12);
    // Created after the search has settled, so the jump to the first match is not counted and only
    // the two Return presses are.
    QSignalSpy navigations(&state(), &AccountViewState::passageNavigationChanged);
    QTest::keyClick(bar->field(), Qt::Key_Return);
    const QUuid first = state().passageNavigation()->id;
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(navigations.size(), 2);
    // Each step carries a new id, which tells one request from the next.
    EXPECT_NE(state().passageNavigation()->id, first);
    EXPECT_EQ(bar->counter()->text(), QStringLiteral("3 / 12"));
    // Two steps from match 1 lead to match 3, which is index 2.
    EXPECT_EQ(state().passageNavigation()->passage, state().findMatches()[2]);

    EXPECT_TRUE(bar->nextKeys().contains(QKeySequence(Qt::CTRL | Qt::Key_G)));
    EXPECT_TRUE(bar->previousKeys().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)));
    // These bindings depend on the platform, so they are asked for here instead of being listed.
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::FindNext))
        EXPECT_TRUE(bar->nextKeys().contains(key)) << key.toString().toStdString();
    bar->previousButton()->click();
    EXPECT_EQ(bar->counter()->text(), QStringLiteral("2 / 12"));

    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_FALSE(state().isFindPresented());
    EXPECT_TRUE(state().findQuery().isEmpty());
    EXPECT_TRUE(state().findMatches().isEmpty());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(bar->field()->text().isEmpty()) << "the bar opens empty next time";
}

} // namespace
