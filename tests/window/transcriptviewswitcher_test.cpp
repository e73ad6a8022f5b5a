// The reader's views and generated tabs against the stand-in: which choice sends a request, where
// a tab goes, what closing a tab shows, and what a missing permission or blank utterances allow.

#include "window/transcriptviewswitcher.h"

#include "readercontentfixture.h"
#include "standin/gate.h"

#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using standin::Gate;
using standin::Reply;

namespace {

const QString french = QStringLiteral("fr");
const QString frenchLabel = QStringLiteral("Français");

class TranscriptViewSwitcherTest : public ReaderContentFixture {
protected:
    // Ids in the order the tabs stand, so comparing the list checks which tabs are open and where
    // they stand.
    QStringList tabIDs()
    {
        QStringList ids;
        for (const GeneratedTranscriptTab &tab : state().generatedTranscriptTabs())
            ids << tab.id();
        return ids;
    }
    // Call it only after a translation was requested: last() needs a non-empty list.
    QString lastTranslationType() { return translations().last().queryValue(QStringLiteral("type")); }
    /// Requests for a summary, an AI output or a translation of any transcript.
    int outputRequests() const
    {
        int count = 0;
        // The counts of six routes are added up. An output whose path is not in this list is not
        // counted, so a test that expects zero would miss it.
        for (const char *output : {"summary", "translate", "notes", "follow_up", "outline", "action_items"})
            count += requestsTo(QByteArray("/v1/transcript/{id}/") + output);
        return count;
    }
};

TEST_F(TranscriptViewSwitcherTest, FrenchAskedTwiceWhileLoadingSendsOneRequestAndNoneOnceItArrived)
{
    openFirstTranscript();
    // The gate keeps the French reply back, so the second choice below surely falls while the
    // first request is still open.
    auto gate = std::make_shared<Gate>();
    server.once("GET", "/v1/transcript/{id}/translate",
                Reply::json(200, {{"code", 200}, {"formatted_text", "Bonjour"}}).heldBy(gate));

    switcher().selectTranslation(frenchLabel, french);
    // The request must have reached the server before French is chosen again, or the test would
    // not show a repeat during loading.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    switcher().selectTranslation(frenchLabel, french);
    // A wrongly sent second request needs time to arrive. Counting at once would find 1 in either
    // case.
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(translations().size(), 1);
    EXPECT_TRUE(content().isSelectedContentPending());

    gate->release();
    ASSERT_TRUE(settled());
    EXPECT_EQ(list().translationText(), QStringLiteral("Bonjour"));
    // The text has arrived and the model holds it, so the same choice now leaves the count at 1
    // and does not add a second French tab.
    switcher().selectTranslation(frenchLabel, french);
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(translations().size(), 1);
    EXPECT_EQ(tabIDs(), QStringList{QStringLiteral("translation-fr")});
    EXPECT_EQ(state().selectedTranslation(), frenchLabel);
}

TEST_F(TranscriptViewSwitcherTest, SpeakerRowsOverAFormattedTranslationThenFrenchAgainAsksForUtterancesInTheSameTab)
{
    openFirstTranscript();
    ASSERT_TRUE(state().isUtterancesVisible()) << "a transcript with spoken text opens in rows";
    // Leaves the rows for plain text. The form of a translation follows the view at the moment of
    // the choice, which is why French is asked for as "formatted" here.
    switcher().toggleSpeakerRows();
    switcher().selectTranslation(frenchLabel, french);
    ASSERT_TRUE(settled());
    EXPECT_EQ(lastTranslationType(), QStringLiteral("formatted"));
    EXPECT_EQ(content().displayedReaderText(), QStringLiteral("Bonjour tout le monde"));
    // The notes take the place of the translation in the model, while the French tab stays open.
    // Choosing French again therefore sends a second request but adds no tab.
    switcher().selectAIAction(TranscriptAIAction::Notes);
    ASSERT_TRUE(settled());
    switcher().selectTranslation(frenchLabel, french);
    ASSERT_TRUE(settled());
    ASSERT_EQ(tabIDs(), (QStringList{QStringLiteral("translation-fr"), QStringLiteral("action-notes")}));
    ASSERT_EQ(translations().size(), 2) << "the AI output replaced the translation in the model";

    // With a formatted translation showing, the switch does not turn the translation into rows. It
    // drops the selection, shows the original utterances, and sets the menu label back to
    // "Translate".
    switcher().toggleSpeakerRows();
    EXPECT_TRUE(state().isUtterancesVisible());
    EXPECT_EQ(state().selectedTranslationCode(), std::nullopt);
    EXPECT_EQ(state().selectedTranslation(), QStringLiteral("Translate"));
    EXPECT_EQ(content().displayedUtterances(), state().originalUtterances());
    EXPECT_TRUE(switcher().tabStripState().isTranscriptSelected);
    EXPECT_EQ(tabIDs().size(), 2) << "the generated tabs stay open";

    // Rows are on now, so the same language is asked for as utterances: the third request after
    // the two formatted ones. The tab's id holds the language but not the form, so the first tab
    // changes its type in place and no third tab appears.
    switcher().selectTranslation(frenchLabel, french);
    ASSERT_TRUE(settled());
    EXPECT_EQ(translations().size(), 3);
    EXPECT_EQ(lastTranslationType(), QStringLiteral("utterances"));
    EXPECT_EQ(tabIDs(), (QStringList{QStringLiteral("translation-fr"), QStringLiteral("action-notes")}));
    EXPECT_EQ(state().generatedTranscriptTabs().first(),
              GeneratedTranscriptTab::translation(french, TranscriptTranslationType::Utterances));
    ASSERT_EQ(content().displayedUtterances().size(), 2);
    EXPECT_EQ(content().displayedUtterances().first().text, QStringLiteral("Bonjour"));
    // One snapshot for the checks below, in tab order: index 0 is French, index 1 the notes.
    const WorkspaceTranscriptTabs::State strip = switcher().tabStripState();
    EXPECT_TRUE(strip.generatedTabs[0].isSelected);
    EXPECT_FALSE(strip.generatedTabs[1].isSelected);
    EXPECT_EQ(strip.generatedTabs[0].title, QStringLiteral("Translation (Français)"));
    EXPECT_EQ(strip.generatedTabs[0].symbol, QStringLiteral("globe"));
    EXPECT_EQ(strip.generatedTabs[1].symbol, QStringLiteral("note.text"));
}

TEST_F(TranscriptViewSwitcherTest, ClosingTheShownTabReturnsToTheTranscriptAndClosingAnotherChangesNothingElse)
{
    openFirstTranscript();
    switcher().selectTranslation(frenchLabel, french);
    // Chosen without waiting for the French reply. The later choice is the one shown, so French is
    // the tab in the background.
    switcher().selectAIAction(TranscriptAIAction::Outline);
    ASSERT_TRUE(settled());
    // Kept to show that closing a background tab does not ask the reader to scroll to the top.
    const int scrolls = state().transcriptTopScrollRequest();

    switcher().closeGeneratedTab(QStringLiteral("translation-fr"));
    EXPECT_EQ(tabIDs(), QStringList{QStringLiteral("action-outline")});
    EXPECT_EQ(state().selectedActionKind(), TranscriptAIAction::Outline);
    EXPECT_EQ(content().displayedReaderText(), QStringLiteral("# outline\n- one point"));
    EXPECT_EQ(state().transcriptTopScrollRequest(), scrolls);

    // No German tab was opened. An id that matches no tab leaves the list as it is.
    switcher().closeGeneratedTab(QStringLiteral("translation-de"));
    EXPECT_EQ(tabIDs(), QStringList{QStringLiteral("action-outline")});

    // This tab is the one on show, so closing it also clears the selected action and its text. The
    // rows return because nothing here switched them off.
    switcher().closeGeneratedTab(QStringLiteral("action-outline"));
    EXPECT_TRUE(tabIDs().isEmpty());
    EXPECT_EQ(state().selectedActionKind(), std::nullopt);
    EXPECT_EQ(list().actionText(), std::nullopt);
    EXPECT_TRUE(state().isUtterancesVisible()) << "the plain transcript comes back in rows";
    EXPECT_TRUE(switcher().tabStripState().isTranscriptSelected);
    EXPECT_FALSE(content().isSelectedContentPending());
}

TEST_F(TranscriptViewSwitcherTest, OriginalClearsTheTranslationAndOpensNoTab)
{
    openFirstTranscript();
    const QString original = QStringLiteral("Original");
    // With no translation chosen yet, "Original" comes with no language code, and so there is
    // nothing to open a tab for.
    switcher().selectTranslation(original, std::nullopt);
    EXPECT_TRUE(tabIDs().isEmpty());

    switcher().selectTranslation(frenchLabel, french);
    ASSERT_TRUE(settled());
    // This time there is a translation to leave. Its code, type and text are cleared, but its tab
    // stays open and the label reads "Original", not the "Translate" that the speaker switch
    // leaves.
    switcher().selectTranslation(original, std::nullopt);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(tabIDs(), QStringList{QStringLiteral("translation-fr")});
    EXPECT_EQ(state().selectedTranslationCode(), std::nullopt);
    EXPECT_EQ(state().selectedTranslationType(), std::nullopt);
    EXPECT_EQ(state().selectedTranslation(), original);
    EXPECT_EQ(list().translationText(), std::nullopt);
    EXPECT_TRUE(state().isUtterancesVisible());
    // Still the one French request: going back to the original text needs nothing from the
    // service.
    EXPECT_EQ(translations().size(), 1);
}

TEST_F(TranscriptViewSwitcherTest, AIOutputsAreAskedForOnlyWhenTheModelDoesNotHoldThem)
{
    openFirstTranscript();
    switcher().selectAIAction(TranscriptAIAction::Notes);
    ASSERT_TRUE(settled());
    // The model still holds the notes, so the repeated choice is answered from there and the count
    // stays at 1.
    switcher().selectAIAction(TranscriptAIAction::Notes);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(requestsTo("/v1/transcript/t-1/notes"), 1);

    switcher().selectAIAction(TranscriptAIAction::Outline);
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo("/v1/transcript/t-1/outline"), 1);
    // Back to the notes' tab: the model keeps one output, so the notes are fetched again.
    switcher().selectGeneratedTab(QStringLiteral("action-notes"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo("/v1/transcript/t-1/notes"), 2);
    // Selecting an open tab does not move it: the notes stay ahead of the outline although they
    // were fetched last.
    EXPECT_EQ(tabIDs(), (QStringList{QStringLiteral("action-notes"), QStringLiteral("action-outline")}));
    EXPECT_EQ(content().displayedReaderText(), QStringLiteral("# notes\n- one point"));
}

TEST_F(TranscriptViewSwitcherTest, TheSummaryIsAskedForOnEverySwitchAndClosesTheFindBar)
{
    openFirstTranscript();
    // The find bar is opened and filled first, so that the checks after the summary see both the
    // bar and its query being cleared.
    state().setFindPresented(true);
    state().setFindQuery(QStringLiteral("team"));
    switcher().showSummary();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(state().isFindPresented());
    EXPECT_EQ(state().findQuery(), QString());
    EXPECT_FALSE(state().isUtterancesVisible());
    EXPECT_EQ(content().displayedReaderText(), QStringLiteral("A short summary."));

    // Leaves the summary, so that the later call is a real switch back. The tab is then chosen
    // once more with the bar open, to show that only the summary closes it.
    switcher().selectTranscriptTab();
    state().setFindPresented(true);
    switcher().selectTranscriptTab();
    EXPECT_TRUE(state().isFindPresented()) << "the Transcript tab leaves the find bar open";
    switcher().showSummary();
    ASSERT_TRUE(settled());
    // One request for each of the two switches. Unlike an AI output, a summary that was fetched
    // before is asked for again.
    EXPECT_EQ(requestsTo("/v1/transcript/t-1/summary"), 2);
}

TEST_F(TranscriptViewSwitcherTest, WithoutTheSummarizeRightAnActionTabIsDisabledAndSendsNothing)
{
    // The callback edits the transcript's row for this test, so viewing and translating are
    // granted and summarizing is refused.
    openFirstTranscript([](nlohmann::json &row) {
        row["effectivePermissions"] = {{"view", true}, {"translate", true}, {"summarize", false}};
    });
    // The tab was opened before the right was withdrawn.
    state().setGeneratedTranscriptTabs({GeneratedTranscriptTab::action(TranscriptAIAction::Notes)});
    const WorkspaceTranscriptTabs::State strip = switcher().tabStripState();
    EXPECT_FALSE(strip.canSummarize);
    ASSERT_EQ(strip.generatedTabs.size(), 1);
    EXPECT_FALSE(strip.generatedTabs[0].isEnabled);

    // Three ways to an output that needs the right: an open tab, an action and the summary. They
    // share one wait, and a request from any of them would raise the count above 0.
    switcher().selectGeneratedTab(QStringLiteral("action-notes"));
    switcher().selectAIAction(TranscriptAIAction::Outline);
    switcher().showSummary();
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(outputRequests(), 0) << paths().join(u'\n').toStdString();
    EXPECT_EQ(state().selectedActionKind(), std::nullopt);
    EXPECT_FALSE(state().isSummaryVisible());

    // Shows that the zero above comes from the missing right and not from a switcher that sends
    // nothing at all.
    switcher().selectTranslation(frenchLabel, french);
    ASSERT_TRUE(settled());
    EXPECT_EQ(translations().size(), 1) << "translating is still allowed";
}

TEST_F(TranscriptViewSwitcherTest, AllBlankUtterancesOfferNoSpeakerSwitch)
{
    openFirstTranscript([](nlohmann::json &row) {
        // Two spaces and a lone line break: both utterances exist but hold no words. The plain
        // text below keeps the transcript from being empty.
        row["utterances"] = nlohmann::json::array({{{"speaker", "Ada"}, {"text", "  "}, {"start", 0}, {"end", 10}},
                                                   {{"speaker", "Ben"}, {"text", "\n"}, {"start", 10}, {"end", 20}}});
        row["text"] = "Spoken words kept as plain text.";
    });
    EXPECT_FALSE(switcher().offersSpeakerSwitch());
    // The saved wish for rows does not win over blank utterances. Both the sync and the explicit
    // toggle leave the rows hidden.
    state().setTranscriptDisplayModePreference(TranscriptDisplayModePreference::utterances);
    switcher().syncUtterancesVisibility();
    EXPECT_FALSE(state().isUtterancesVisible());
    switcher().toggleSpeakerRows();
    EXPECT_FALSE(state().isUtterancesVisible());
}

TEST_F(TranscriptViewSwitcherTest, ATranslationTabOfAnUnknownCodeLabelsTheMenuWithTheCode)
{
    openFirstTranscript();
    const QString unknown = QStringLiteral("xx-YY");
    // The tab is put straight into the state, so selecting it sends the first translation request.
    // It carries the formatted type, and that counts although the transcript opened in rows.
    state().setGeneratedTranscriptTabs({GeneratedTranscriptTab::translation(unknown, TranscriptTranslationType::Formatted)});
    switcher().selectGeneratedTab(QStringLiteral("translation-xx-YY"));
    ASSERT_TRUE(settled());
    // No language name is found for this code, so the code itself serves as the menu label and
    // inside the tab title.
    EXPECT_EQ(state().selectedTranslation(), unknown);
    EXPECT_EQ(lastTranslationType(), QStringLiteral("formatted")) << "the tab's own form is asked for";
    EXPECT_EQ(switcher().tabStripState().generatedTabs[0].title, QStringLiteral("Translation (xx-YY)"));
}

TEST_F(TranscriptViewSwitcherTest, NothingSwitchesWithoutALoadedTranscript)
{
    // The controller is started but no transcript is opened. The start-up requests are then
    // cleared, so the paths printed on a failure are only those sent by the three choices.
    await(controller->start());
    server.clearRequests();
    switcher().showSummary();
    switcher().selectAIAction(TranscriptAIAction::Notes);
    switcher().selectTranslation(frenchLabel, french);
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(outputRequests(), 0) << paths().join(u'\n').toStdString();
    EXPECT_TRUE(tabIDs().isEmpty());
    EXPECT_FALSE(state().isSummaryVisible());
}

} // namespace
