// The audio bar, the translation menu and the header controls over the reader's state.

#include "readerpanefixture.h"
#include "standin/demolibrary.h"
#include "standin/gate.h"
#include "transcripts/readerpane/headeractionmenurow.h"
#include "transcripts/readerpane/playbacktimelabel.h"
#include "transcripts/readerpane/readeraudiobar.h"
#include "transcripts/readerpane/readerheadercontrols.h"
#include "transcripts/readerpane/toolbarcontrol.h"
#include "transcripts/readerpane/translationmenu.h"
#include "transcripts/readerpane/translationmenurow.h"
#include "ui/uitestsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

using namespace quendel;
using namespace quendel::test;
using standin::Reply;

namespace {

class ReaderControlsTest : public ReaderPaneFixture {
protected:
    // Titles in the order the menu lists them, including the row for the original text when it is
    // shown.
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
    // The slider works in 1000 whole steps whatever the length of the audio, so its values are not
    // seconds.
    EXPECT_EQ(bar.positionSlider()->maximum(), 1000);
    EXPECT_EQ(bar.elapsedText(), QStringLiteral("00:00"));
    EXPECT_EQ(bar.totalText(), QStringLiteral("00:00"));
    EXPECT_EQ(bar.speedButton()->text(), QStringLiteral("1x"));
    EXPECT_EQ(bar.volumeSymbolName(), QStringLiteral("speaker.wave.3.fill"));

    // A release that no press came before must leave the player alone; the pair of calls after it
    // shows the normal course.
    bar.handleAudioScrubbing(false);
    EXPECT_FALSE(player->isScrubbing());
    bar.handleAudioScrubbing(true);
    EXPECT_TRUE(player->isScrubbing());
    bar.handleAudioScrubbing(false);
    EXPECT_FALSE(player->isScrubbing());

    bar.volumeSlider()->setValue(0);
    EXPECT_EQ(player->volume(), 0.0);
    EXPECT_EQ(bar.volumeSymbolName(), QStringLiteral("speaker.slash.fill"));
    // Entry 4 counts from zero in 0.5, 0.75, 1, 1.25, 1.5, 2, so it is 1.5x.
    bar.speedButton()->menu()->actions().at(4)->trigger();
    EXPECT_EQ(player->playbackSpeed(), 1.5);
    EXPECT_EQ(bar.speedButton()->text(), QStringLiteral("1.5x"));
}

/// Notes, per widget, the areas repainted and the layout requests posted while playback moves on.
class RefreshRecorder : public QObject {
public:
    // Watches the bar and the widgets inside it at this moment. A child created later would go
    // unnoticed, so the recorder has to be made once the bar is complete.
    explicit RefreshRecorder(QWidget &bar)
    {
        for (QWidget *widget : bar.findChildren<QWidget *>())
            widget->installEventFilter(this);
        bar.installEventFilter(this);
    }
    void clear()
    {
        painted.clear();
        layoutRequests = 0;
    }
    /// The union of the areas `widget` repainted.
    QRect paintedArea(const QWidget *widget) const { return painted.value(widget); }

    // Keyed by QObject because that is what the event filter receives. A widget that was not
    // repainted has no entry and yields an empty rectangle.
    QHash<const QObject *, QRect> painted;
    int layoutRequests = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Several paint events of one widget within a step are united into one bounding rectangle,
        // so two small areas far apart count as one wide area.
        if (event->type() == QEvent::Paint)
            painted[watched] |= static_cast<QPaintEvent *>(event)->rect();
        else if (event->type() == QEvent::LayoutRequest)
            ++layoutRequests;
        // Returning false lets the event go on to the widget; returning true would swallow the
        // painting that is being measured.
        return false;
    }
};

TEST_F(ReaderControlsTest, PlaybackMovingOnRepaintsOnlyWhatChangedAndNeverRelayouts)
{
    // The folder and the audio in it are deleted when the test ends, on a failed assertion too.
    QTemporaryDir folder;
    const QString tone = folder.filePath(QStringLiteral("tone.ogg"));
    QFile file(tone);
    const QByteArray audio = standin::makeDemoAudio(90);
    ASSERT_FALSE(audio.isEmpty()) << "ffmpeg made no audio";
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(audio);
    file.close();
    ReaderAudioBar bar(*player);
    bar.resize(900, 60);
    bar.show();
    player->load(QUrl::fromLocalFile(tone));
    // The limit is 89 and not 90, so an encoded file that comes out slightly short of the
    // requested 90 seconds still passes.
    ASSERT_TRUE(waitUntil([&] { return player->duration() > 89; }));
    // Lets the repaints and layout caused by showing the bar and loading the file finish, so that
    // they are not counted as part of a step.
    processEventsFor(std::chrono::milliseconds(100));
    QSlider *slider = bar.positionSlider();
    // Takes the first time label in the bar. The comparison with elapsedText() makes sure it is
    // the elapsed time and not the total, which shows a different value by now.
    const auto elapsed = bar.findChildren<PlaybackTimeLabel *>().value(0);
    ASSERT_TRUE(elapsed);
    ASSERT_EQ(elapsed->text(), bar.elapsedText());

    // The model publishes the position as playback does; scrubbing sets it at once.
    player->beginScrubbing();
    player->updateScrubPosition(10.2);
    processEventsFor(std::chrono::milliseconds(50));
    // Created only after the position 10.2 has been drawn, so the first step is measured against a
    // settled bar.
    RefreshRecorder recorder(bar);
    struct Step {
        double seconds;
        bool sliderRepaints;
        bool timeRepaints;
        const char *shown;
    };
    // From 10.2 to 10.6 the handle moves by a few pixels while the text stays at 00:10. At 11.1
    // the second changes and both repaint. 3725 lies beyond the end of the audio and shows as its
    // full length, 01:30.
    const Step steps[] = {
        {10.6, true, false, "00:10"},
        // About 0.11 s a pixel: the handle stays where it is.
        {10.61, false, false, "00:10"},
        {11.1, true, true, "00:11"},
        {3725.0, true, true, "01:30"},
    };
    for (const Step &step : steps) {
        // Clears what the step before recorded, so that each step is judged on its own events.
        recorder.clear();
        player->updateScrubPosition(step.seconds);
        processEventsFor(std::chrono::milliseconds(50));
        const QRect sliderArea = recorder.paintedArea(slider);
        EXPECT_EQ(!sliderArea.isEmpty(), step.sliderRepaints) << step.seconds;
        // The last step jumps from 11 seconds to the end, where the handle crosses nearly the
        // whole slider, so the narrow band is only required for the small moves.
        if (step.seconds < 12) {
            EXPECT_LT(sliderArea.width(), slider->width() / 4) << "only the band the handle crossed, at " << step.seconds;
        }
        EXPECT_EQ(!recorder.paintedArea(elapsed).isEmpty(), step.timeRepaints) << step.seconds;
        EXPECT_EQ(bar.elapsedText(), QString::fromLatin1(step.shown)) << step.seconds;
        // Holds even where the text changes: a new time must not make the bar lay itself out
        // again.
        EXPECT_EQ(recorder.layoutRequests, 0) << step.seconds;
    }
    player->endScrubbing();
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
    // A blank search lists 118 rows, the 117 languages and "Original". The divider separates these
    // two groups, so it goes away when only one of them has rows.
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
        // Cases without rows carry no first title, which also keeps first() from being called on
        // an empty list.
        if (c.first) {
            EXPECT_EQ(menu.rows().first()->text(), *c.first) << c.search;
        }
    }
    // "br" finds the first by its country and its code and the second by its language, each listed
    // once.
    menu.searchField()->setText(QStringLiteral("br"));
    EXPECT_EQ(rowTitles(menu).count(QStringLiteral("Português (Brasil)")), 1);
    EXPECT_EQ(rowTitles(menu).count(QStringLiteral("Brezhoneg")), 1);
}

TEST_F(ReaderControlsTest, TheTranslationMenuFollowsALiveSchemeSwitchAsAFreshOneDraws)
{
    Theme::shared().applyToApplication();
    selectAndSettle(Row{1});
    // The first function makes a menu and the second draws it. The cast in the second is valid
    // because the objects it receives come from the first.
    const QStringList mismatches = schemeSwitchMismatches(
        [&] { return std::unique_ptr<QObject>(new TranslationMenu(*state)); },
        [](QObject &made) {
            QFrame *popover = static_cast<TranslationMenu &>(made).popover();
            // The popover is drawn without being opened, so it is given its preferred size by hand
            // before it is grabbed.
            popover->resize(popover->sizeHint());
            return popover->grab().toImage();
        });
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(QStringLiteral(", ")).toStdString();
    // The theme is shared by the whole process, so the light scheme is set again for the tests
    // that follow.
    Theme::shared().appearance().setColorScheme(ColorScheme::Light);
}

TEST_F(ReaderControlsTest, TheCheckmarkMarksOnlyTheChosenCodeAndClosingClearsTheSearch)
{
    selectAndSettle(Row{1});
    state->setSelectedTranslation(QStringLiteral("Português"), QStringLiteral("pt"), std::nullopt);
    TranslationMenu menu(*state);
    // The outer optional tells whether the signal came at all, the inner one whether it carried a
    // code. With a single optional, a choice without a code would look like no choice.
    std::optional<std::pair<QString, std::optional<QString>>> chosen;
    QObject::connect(&menu, &TranslationMenu::translationChosen,
                     [&](const QString &label, const std::optional<QString> &code) { chosen.emplace(label, code); });
    menu.openPopover();
    // "portu" matches "Português" and "Português (Brasil)", in table order. Only the first is
    // marked, since its code is "pt" exactly; a comparison by prefix would mark "pt-BR" as well.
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
    // After the reset there is no choice left, and not even "Original" may be marked.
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
    // Holds the reply back, so the loading state lasts until the gate is released and the checks
    // between do not race with the server.
    const auto gate = holdNext("GET", "/v1/transcript/t-1/translate", [](const standin::RecordedRequest &) {
        return Reply::json(200, {{"code", 200}, {"formatted_text", "Hallo"}});
    });
    model->translate(QStringLiteral("t-1"), QStringLiteral("de"), std::nullopt);
    EXPECT_TRUE(menu.control()->isBusy());
    // While a translation loads, opening has no effect, so a second language cannot be picked over
    // the running request.
    menu.openPopover();
    EXPECT_FALSE(menu.popover()->isVisible());
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !menu.control()->isBusy(); }));
}

TEST_F(ReaderControlsTest, AudioButtonChecksDownloadsOnceAndThenPlays)
{
    // The gate has to be in place before the transcript is selected, or the availability check
    // could be answered before the test looks at it.
    const auto check = holdNext("HEAD", "/audio/{file}");
    model->selectTranscript(summary(Row{1}));
    ReaderHeaderControls controls(*state, *player);
    // The detail has arrived while the audio check is still held, so the spinner seen next belongs
    // to the check and not to the loading of the transcript.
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
    // Waits until the request has really reached the gate; only then is the second press below
    // certain to fall into a running download.
    ASSERT_TRUE(download->waitUntilHeld(1));
    EXPECT_TRUE(controls.audioControl()->isBusy());
    EXPECT_EQ(controls.audioControl()->toolTip(), QStringLiteral("Downloading audio..."));
    // This press comes during the download and must not start another one, which the request count
    // of 1 confirms afterwards.
    controls.performAudioButtonAction();
    download->release();
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }));
    EXPECT_EQ(requestCount("GET", "/audio/{file}"), 1);
    EXPECT_TRUE(controls.hasLocalAudioFile());
    // The player has loaded the downloaded copy that the model knows, not the remote address.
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
    // Stays empty until the signal arrives, so a row that reports nothing cannot pass for a valid
    // action.
    std::optional<TranscriptAIAction> chosen;
    QObject::connect(&controls, &ReaderHeaderControls::aiActionChosen, [&](TranscriptAIAction action) { chosen = action; });
    controls.toggleActionMenu();
    EXPECT_TRUE(controls.actionPopover()->isVisible());
    // Row 1 is "Get follow up" in the order checked above. Choosing it also closes the popover.
    controls.actionRows().at(1)->click();
    EXPECT_EQ(chosen, TranscriptAIAction::FollowUp);
    EXPECT_FALSE(controls.actionPopover()->isVisible());

    // The held reply keeps the outline in production long enough to see the spinner. The action is
    // started on the model directly, so the busy state is shown to come from there and not from a
    // click.
    const auto gate = holdNext("GET", "/v1/transcript/t-1/outline", [](const standin::RecordedRequest &) {
        return Reply::json(200, {{"code", 200}, {"text", "# Outline"}});
    });
    model->runAIAction(QStringLiteral("t-1"), TranscriptAIAction::Outline);
    EXPECT_TRUE(controls.moreActionsControl()->isBusy());
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !controls.moreActionsControl()->isBusy(); }));

    // The same transcript is selected again with a detail that allows viewing but not summarizing,
    // and the button that was usable before is now disabled.
    serveDetail({{"effective_permissions", {{"view", true}, {"summarize", false}}}});
    selectAndSettle(Row{1});
    EXPECT_FALSE(controls.moreActionsControl()->button()->isEnabled());
}

} // namespace
