// The main window's state: how a new window starts, and that only a real change is announced.

#include "window/accountviewstate.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quendel {
namespace {

TEST(AccountViewStateTest, ANewWindowShowsAskWithTheListExpandedAndNothingOpen)
{
    // Being const, the state can only be read here, so what is checked is what the constructor
    // left behind.
    const AccountViewState state;
    EXPECT_EQ(state.sidebarSelection(), SidebarSelection::ask());
    EXPECT_EQ(state.selectedTranslation(), QStringLiteral("Translate"));
    EXPECT_TRUE(state.generatedTranscriptTabs().isEmpty());
    EXPECT_FALSE(state.isFindPresented());
    EXPECT_FALSE(state.renamingTranscript());
    EXPECT_FALSE(state.deleteConfirmationTranscript());
    EXPECT_FALSE(state.exportSelection());
    EXPECT_FALSE(state.transcriptFeedbackDraft());
    EXPECT_FALSE(state.transcriptDetailsDraft());
    EXPECT_FALSE(state.collectionEditorDraft());
    EXPECT_TRUE(state.isRecentExpanded());
    EXPECT_EQ(state.transcriptPanelWidth(), 900);
    EXPECT_EQ(state.transcriptDisplayModePreference(), TranscriptDisplayModePreference::automatic);
}

TEST(AccountViewStateTest, OnlyARealChangeIsAnnounced)
{
    AccountViewState state;
    QSignalSpy selection(&state, &AccountViewState::sidebarSelectionChanged);
    QSignalSpy tabs(&state, &AccountViewState::generatedTranscriptTabsChanged);
    // Ask is already the initial selection, so setting it again must stay silent.
    state.setSidebarSelection(SidebarSelection::ask());
    EXPECT_EQ(selection.size(), 0);
    state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Transcript, QStringLiteral("7")});
    // The second selection is a separate object with the same kind and id: equality goes by value,
    // so the two calls announce one change.
    state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Transcript, QStringLiteral("7")});
    EXPECT_EQ(selection.size(), 1);

    const auto french = GeneratedTranscriptTab::translation(QStringLiteral("fr"), TranscriptTranslationType::Formatted);
    state.setGeneratedTranscriptTabs({french});
    state.setGeneratedTranscriptTabs({french});
    // Same language code, but utterances in place of formatted text. With the first call announced
    // and its repetition silent, this third one brings the count to 2, which shows that the
    // translation type takes part in the comparison.
    state.setGeneratedTranscriptTabs(
        {GeneratedTranscriptTab::translation(QStringLiteral("fr"), TranscriptTranslationType::Utterances)});
    EXPECT_EQ(tabs.size(), 2) << "the other form of one language is a change";
}

} // namespace
} // namespace quendel
