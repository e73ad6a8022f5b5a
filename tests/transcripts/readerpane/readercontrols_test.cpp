// The audio bar, the translation menu and the header controls over the reader's state.

#include "readerpanefixture.h"
#include "standin/gate.h"
#include "transcripts/readerpane/headeractionmenurow.h"
#include "transcripts/readerpane/readeraudiobar.h"
#include "transcripts/readerpane/readerheadercontrols.h"
#include "transcripts/readerpane/toolbarcontrol.h"
#include "transcripts/readerpane/translationmenu.h"
#include "transcripts/readerpane/translationmenurow.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

using namespace quendel;
using namespace quendel::test;
using standin::Reply;

namespace {

class ReaderControlsTest : public ReaderPaneFixture {
protected:
    QStringList rowTitles(const TranslationMenu &menu) const
    {
        QStringList titles;
        for (const TranslationMenuRow *row : menu.rows())
            titles.append(row->text());
        return titles;
    }
};

TEST_F(ReaderControlsTest, AnIdleAudioBarIsDisabledAndAReleaseWithoutAPressDoesNotSeek)
{
    ReaderAudioBar bar(*player);
    EXPECT_FALSE(bar.positionSlider()->isEnabled());
    EXPECT_EQ(bar.positionSlider()->maximum(), 1000);
    EXPECT_EQ(bar.elapsedText(), QStringLiteral("00:00"));
    EXPECT_EQ(bar.totalText(), QStringLiteral("00:00"));
    EXPECT_EQ(bar.speedButton()->text(), QStringLiteral("1x"));
    EXPECT_EQ(bar.volumeSymbolName(), QStringLiteral("speaker.wave.3.fill"));

    bar.handleAudioScrubbing(false);
    EXPECT_FALSE(player->isScrubbing());
    bar.handleAudioScrubbing(true);
    EXPECT_TRUE(player->isScrubbing());
    bar.handleAudioScrubbing(false);
    EXPECT_FALSE(player->isScrubbing());

    bar.volumeSlider()->setValue(0);
    EXPECT_EQ(player->volume(), 0.0);
    EXPECT_EQ(bar.volumeSymbolName(), QStringLiteral("speaker.slash.fill"));
    bar.speedButton()->menu()->actions().at(4)->trigger();
    EXPECT_EQ(player->playbackSpeed(), 1.5);
    EXPECT_EQ(bar.speedButton()->text(), QStringLiteral("1.5x"));
}

TEST_F(ReaderControlsTest, TranslationSearchListsRowsDividerAndNoMatches)
{
    selectAndSettle(Row{1});
    TranslationMenu menu(*state);
    const QString original = QStringLiteral("Original");
    struct Case {
        const char *search;
        int rows;
        bool divider;
        bool noMatches;
        std::optional<QString> first;
    };
    const Case cases[] = {
        {"   ", 118, true, false, original},
        {"orig", 1, false, false, original},
        {"ORIG", 1, false, false, original},
        {"zz", 0, false, true, std::nullopt},
        {"ESPAÑOL", 1, false, false, QStringLiteral("Español")},
        {"espanol", 0, false, true, std::nullopt},
    };
    for (const Case &c : cases) {
        menu.searchField()->setText(QString::fromUtf8(c.search));
        EXPECT_EQ(menu.rows().size(), c.rows) << c.search;
        EXPECT_EQ(menu.showsDivider(), c.divider) << c.search;
        EXPECT_EQ(menu.showsNoMatches(), c.noMatches) << c.search;
        if (c.first)
            EXPECT_EQ(menu.rows().first()->text(), *c.first) << c.search;
    }
    menu.searchField()->setText(QStringLiteral("br"));
    EXPECT_EQ(rowTitles(menu).count(QStringLiteral("Português (Brasil)")), 1);
    EXPECT_EQ(rowTitles(menu).count(QStringLiteral("Brezhoneg")), 1);
}

TEST_F(ReaderControlsTest, TheCheckmarkMarksOnlyTheChosenCodeAndClosingClearsTheSearch)
{
    selectAndSettle(Row{1});
    state->setSelectedTranslation(QStringLiteral("Português"), QStringLiteral("pt"), std::nullopt);
    TranslationMenu menu(*state);
    std::optional<std::pair<QString, std::optional<QString>>> chosen;
    QObject::connect(&menu, &TranslationMenu::translationChosen,
                     [&](const QString &label, const std::optional<QString> &code) { chosen.emplace(label, code); });
    menu.openPopover();
    menu.searchField()->setText(QStringLiteral("portu"));
    ASSERT_EQ(menu.rows().size(), 2);
    EXPECT_TRUE(menu.rows().at(0)->isSelected());
    EXPECT_FALSE(menu.rows().at(1)->isSelected());
    EXPECT_EQ(menu.rows().at(1)->text(), QStringLiteral("Português (Brasil)"));

    menu.rows().at(1)->click();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->first, QStringLiteral("Português (Brasil)"));
    EXPECT_EQ(chosen->second, QStringLiteral("pt-BR"));
    EXPECT_FALSE(menu.popover()->isVisible());
    EXPECT_TRUE(menu.searchField()->text().isEmpty());

    // "Original" is marked only when chosen by that name, not for the untranslated "Translate".
    state->setSelectedTranslation(QStringLiteral("Original"), std::nullopt, std::nullopt);
    menu.openPopover();
    EXPECT_TRUE(menu.rows().first()->isSelected());
    menu.closePopover();
    state->resetTranslation();
    menu.openPopover();
    for (const TranslationMenuRow *row : menu.rows())
        EXPECT_FALSE(row->isSelected()) << row->text().toStdString();
    menu.closePopover();
}

TEST_F(ReaderControlsTest, TheGlobeIsASpinnerWhileATranslationLoads)
{
    selectAndSettle(Row{1});
    TranslationMenu menu(*state);
    EXPECT_TRUE(menu.control()->button()->isEnabled());
    const auto gate = holdNext("GET", "/v1/transcript/t-1/translate", [](const standin::RecordedRequest &) {
        return Reply::json(200, {{"code", 200}, {"formatted_text", "Hallo"}});
    });
    model->translate(QStringLiteral("t-1"), QStringLiteral("de"), std::nullopt);
    EXPECT_TRUE(menu.control()->isBusy());
    menu.openPopover();
    EXPECT_FALSE(menu.popover()->isVisible());
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !menu.control()->isBusy(); }));
}

TEST_F(ReaderControlsTest, AudioButtonChecksDownloadsOnceAndThenPlays)
{
    const auto check = holdNext("HEAD", "/audio/{file}");
    model->selectTranscript(summary(Row{1}));
    ReaderHeaderControls controls(*state, *player);
    ASSERT_TRUE(waitUntil([&] { return state->hasLoadedDetail(); }));
    EXPECT_TRUE(controls.audioControl()->isBusy());
    EXPECT_EQ(controls.audioButtonHelpText(), QStringLiteral("Checking audio availability..."));
    check->release();
    ASSERT_TRUE(waitUntil([&] { return !controls.audioControl()->isBusy(); }));
    EXPECT_EQ(controls.audioControl()->symbolName(), QStringLiteral("arrow.down.circle"));
    EXPECT_TRUE(controls.audioControl()->button()->isEnabled());
    EXPECT_EQ(controls.audioButtonHelpText(), QStringLiteral("Download and play audio"));

    const auto download = holdNext("GET", "/audio/{file}");
    controls.performAudioButtonAction();
    ASSERT_TRUE(download->waitUntilHeld(1));
    EXPECT_TRUE(controls.audioControl()->isBusy());
    EXPECT_EQ(controls.audioControl()->toolTip(), QStringLiteral("Downloading audio..."));
    controls.performAudioButtonAction();
    download->release();
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }));
    EXPECT_EQ(requestCount("GET", "/audio/{file}"), 1);
    EXPECT_TRUE(controls.hasLocalAudioFile());
    EXPECT_EQ(player->loadedURL(), model->selectedTranscriptLocalAudioURL());
    EXPECT_EQ(controls.audioControl()->symbolName(), QStringLiteral("pause.fill"));
    EXPECT_EQ(controls.audioButtonHelpText(), QStringLiteral("Pause audio"));
}

TEST_F(ReaderControlsTest, MoreActionsListsTheFourOutputsAndSpinsWhileOneIsProduced)
{
    selectAndSettle(Row{1});
    ReaderHeaderControls controls(*state, *player);
    QStringList titles;
    for (const HeaderActionMenuRow *row : controls.actionRows())
        titles.append(row->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Get meeting notes"), QStringLiteral("Get follow up"),
                                   QStringLiteral("Get outline"), QStringLiteral("Get action items")}));
    std::optional<TranscriptAIAction> chosen;
    QObject::connect(&controls, &ReaderHeaderControls::aiActionChosen, [&](TranscriptAIAction action) { chosen = action; });
    controls.toggleActionMenu();
    EXPECT_TRUE(controls.actionPopover()->isVisible());
    controls.actionRows().at(1)->click();
    EXPECT_EQ(chosen, TranscriptAIAction::FollowUp);
    EXPECT_FALSE(controls.actionPopover()->isVisible());

    const auto gate = holdNext("GET", "/v1/transcript/t-1/outline", [](const standin::RecordedRequest &) {
        return Reply::json(200, {{"code", 200}, {"text", "# Outline"}});
    });
    model->runAIAction(QStringLiteral("t-1"), TranscriptAIAction::Outline);
    EXPECT_TRUE(controls.moreActionsControl()->isBusy());
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !controls.moreActionsControl()->isBusy(); }));

    serveDetail({{"effective_permissions", {{"view", true}, {"summarize", false}}}});
    selectAndSettle(Row{1});
    EXPECT_FALSE(controls.moreActionsControl()->button()->isEnabled());
}

} // namespace
