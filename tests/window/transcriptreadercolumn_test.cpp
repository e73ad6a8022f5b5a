// The reader column around the reading area: its padding, the toasts and the banner over it, the
// chat composer under it, the audio bar, and the meeting link of the open transcript.

#include "window/transcriptreadercolumn.h"

#include "calendar/calendarrecordinglinkview.h"
#include "platform/playback/audioplayer.h"
#include "standin/gate.h"
#include "standin/replystream.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"
#include "transcripts/chat/transcriptchatcomposer.h"
#include "transcripts/chat/transcriptchatviewmodel.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/readerpane/readeraudiobar.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "transcripts/readerpane/transcripttoastview.h"
#include "ui/design/theme.h"
#include "ui/navigation/transcriptinlinetitle.h"
#include "window/accountviewcontroller.h"
#include "window/composerbackdrop.h"
#include "window/transcriptdetailbanner.h"
#include "window/transcriptheaderview.h"
#include "window/transcripttoastoverlay.h"
#include "windowfixture.h"

#include <QProcess>
#include <QGraphicsEffect>
#include <QSlider>
#include <QToolButton>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;
using nlohmann::json;
using standin::Reply;

namespace {

class TranscriptReaderColumnTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        server.on("GET", "/v1/calendar/recordings/{id}", Reply::json(200, {{"can_edit", true}}));
        controller = std::make_unique<AccountViewController>(tokens, *client, *store, server.serviceHosts(), clock);
        column = std::make_unique<TranscriptReaderColumn>(*controller);
        column->resize(1000, 760);
        column->show();
        await(controller->start());
    }

    void TearDown() override
    {
        column.reset();
        controller.reset();
        processEventsFor(20ms);
    }

    TranscriptListViewModel &list() { return controller->transcriptsModel(); }

    void select(const QString &uuid)
    {
        for (const TranscriptSummary &summary : list().transcripts())
            if (summary.uuid == uuid)
                list().selectTranscript(summary);
    }

    /// Opens the listed transcript `uuid` and waits until its detail is loaded.
    void open(const QString &uuid)
    {
        select(uuid);
        ASSERT_TRUE(waitUntil([&] {
            return controller->hasLoadedDetail() && list().selectedTranscriptDetail()->uuid == uuid;
        })) << uuid.toStdString();
    }

    std::unique_ptr<AccountViewController> controller;
    std::unique_ptr<TranscriptReaderColumn> column;
};

TEST_F(TranscriptReaderColumnTest, PaddingTurnsWiderAtNineHundredPixels)
{
    EXPECT_EQ(TranscriptReaderColumn::panelPadding(899.5), 24);
    EXPECT_EQ(TranscriptReaderColumn::panelPadding(900), 32);
    open(QStringLiteral("t-2"));
    for (const auto &[width, padding] : {std::pair{899, 24}, std::pair{900, 32}}) {
        column->resize(width, 700);
        QCoreApplication::processEvents();
        const QPoint header = column->headerView()->mapTo(column.get(), QPoint(0, 0));
        EXPECT_EQ(header.x(), padding) << width;
        EXPECT_EQ(controller->state().transcriptPanelWidth(), width);
    }
}

TEST_F(TranscriptReaderColumnTest, TheMetadataLineStacksItsItemsWhenTheyDoNotFitSideBySide)
{
    open(QStringLiteral("t-2"));
    ASSERT_TRUE(waitUntil([&] { return column->headerView()->metadata().speakers.has_value(); }));
    const auto items = [&] {
        QList<QWidget *> shown;
        for (QWidget *item : column->headerView()->findChildren<QWidget *>())
            if (item->property("symbolName").isValid() && item->isVisible())
                shown << item;
        return shown;
    };
    QCoreApplication::processEvents();
    QList<QWidget *> line = items();
    ASSERT_EQ(line.size(), 3) << "date, duration and speakers";
    EXPECT_EQ(line[0]->y(), line[2]->y());
    EXPECT_LT(line[0]->x(), line[1]->x());

    column->resize(260, 700);
    ASSERT_TRUE(waitUntil([&] { return items().size() == 3 && items()[0]->y() < items()[1]->y(); }))
        << "one under the other";
    line = items();
    EXPECT_LT(line[1]->y(), line[2]->y());
    EXPECT_EQ(line[0]->x(), line[2]->x());
}

TEST_F(TranscriptReaderColumnTest, TheSameMessageTwiceMakesANewToastWithItsOwnTwoSeconds)
{
    TranscriptToastPresenter &toasts = controller->toasts();
    toasts.show(QStringLiteral("Text copied."), TranscriptToast::Kind::Success);
    const QUuid first = toasts.toast()->id;
    ASSERT_TRUE(waitUntil([&] { return column->toastOverlay()->isVisible(); }));
    clock.advance(1500ms);
    toasts.show(QStringLiteral("Text copied."), TranscriptToast::Kind::Success);
    ASSERT_TRUE(toasts.toast().has_value());
    EXPECT_NE(toasts.toast()->id, first);
    clock.advance(1000ms);
    processEventsFor(20ms);
    EXPECT_TRUE(toasts.toast().has_value()) << "2.5 s after the first, 1 s after the second";
    EXPECT_TRUE(column->toastView()->isVisible());
    clock.advance(1100ms);
    ASSERT_TRUE(waitUntil([&] { return !toasts.toast().has_value(); }));
    EXPECT_FALSE(column->toastOverlay()->isVisible());
}

TEST_F(TranscriptReaderColumnTest, ANewToastSlidesInFromTheTopUnlessMotionIsReduced)
{
    TranscriptToastOverlay *overlay = column->toastOverlay();
    Theme::shared().appearance().setReduceMotion(true);
    controller->toasts().show(QStringLiteral("Saved"), TranscriptToast::Kind::Neutral);
    EXPECT_FALSE(overlay->isSliding());
    EXPECT_EQ(overlay->y(), 0);
    EXPECT_TRUE(overlay->isFading()) << "under reduce motion it only fades";
    EXPECT_FALSE(column->toastView()->graphicsEffect()->isEnabled()) << "no shadow inside the fade";
    ASSERT_TRUE(waitUntil([&] { return !overlay->isFading(); }, 5s));
    EXPECT_EQ(overlay->entrance(), 1.0);
    EXPECT_TRUE(column->toastView()->graphicsEffect()->isEnabled()) << "the shadow is back at rest";

    Theme::shared().appearance().setReduceMotion(false);
    controller->toasts().show(QStringLiteral("Link copied"), TranscriptToast::Kind::Success);
    EXPECT_TRUE(overlay->isSliding());
    EXPECT_LT(overlay->y(), 0) << "it starts above the top edge";
    ASSERT_TRUE(waitUntil([&] { return !overlay->isSliding(); }, 5s));
    EXPECT_EQ(overlay->y(), 0);
    EXPECT_EQ(overlay->x(), (column->width() - overlay->width()) / 2);
}

TEST_F(TranscriptReaderColumnTest, ToastAndBannerColoursFollowTheKindAndTheScheme)
{
    const auto rgba = [](const QColor &color) { return std::tuple(color.red(), color.green(), color.blue(), color.alphaF()); };
    using Kind = TranscriptToast::Kind;
    const struct {
        Kind kind;
        ColorScheme scheme;
        QColor tintBase;
        qreal tint;
        QColor borderBase;
        qreal border;
    } cases[] = {
        {Kind::Success, ColorScheme::Dark, QColor(0x34, 0xC7, 0x59), 0.18, QColor(0x34, 0xC7, 0x59), 0.38},
        {Kind::Success, ColorScheme::Light, QColor(0x34, 0xC7, 0x59), 0.12, QColor(0x34, 0xC7, 0x59), 0.26},
        {Kind::Neutral, ColorScheme::Dark, Qt::white, 0.12, Qt::white, 0.18},
        {Kind::Neutral, ColorScheme::Light, Qt::white, 0.28, Qt::black, 0.08},
    };
    for (const auto &entry : cases) {
        const ToastCapsuleColors colors = toastCapsuleColors(entry.kind, entry.scheme);
        QColor tint = entry.tintBase;
        tint.setAlphaF(float(entry.tint));
        QColor border = entry.borderBase;
        border.setAlphaF(float(entry.border));
        EXPECT_EQ(rgba(colors.tint), rgba(tint)) << int(entry.kind) << int(entry.scheme);
        EXPECT_EQ(rgba(colors.border), rgba(border)) << int(entry.kind) << int(entry.scheme);
    }
    const DetailBannerColors dark = DetailBannerColors::of(ColorScheme::Dark);
    const DetailBannerColors light = DetailBannerColors::of(ColorScheme::Light);
    // Colours keep their opacity in 16 bits.
    EXPECT_NEAR(dark.tint.alphaF(), 0.22, 1e-4);
    EXPECT_NEAR(light.tint.alphaF(), 0.16, 1e-4);
    EXPECT_NEAR(dark.border.alphaF(), 0.5, 1e-4);
    EXPECT_NEAR(light.border.alphaF(), 0.35, 1e-4);
    EXPECT_GT(dark.tint.red(), 4 * dark.tint.green()) << "red";
}

TEST_F(TranscriptReaderColumnTest, AClickTakesTheBannerAwayBeforeItsTime)
{
    TranscriptDetailBanner *banner = column->toastOverlay()->banner();
    list().showDetailBanner(QStringLiteral("Unable to load summary."));
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }));
    EXPECT_TRUE(column->toastOverlay()->isFading()) << "the banner fades in";
    EXPECT_EQ(banner->message(), QStringLiteral("Unable to load summary."));
    const QPoint centre = banner->rect().center();
    EXPECT_EQ(column->childAt(banner->mapTo(column.get(), centre)), banner) << "the banner takes the click";

    QTest::mouseClick(banner, Qt::LeftButton, {}, centre);
    EXPECT_FALSE(list().detailBannerMessage().has_value());
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(column->toastOverlay()->isVisible());

    // A later banner lives its full 5 s: the dismissed one's timer is gone.
    clock.advance(3s);
    list().showDetailBanner(QStringLiteral("Audio is not available for this transcript."));
    clock.advance(3s);
    processEventsFor(20ms);
    EXPECT_TRUE(list().detailBannerMessage().has_value());
}

TEST_F(TranscriptReaderColumnTest, SendingNeedsALoadedDetailAPromptAQuietChatAndNoBlock)
{
    TranscriptChatComposer *composer = column->composer();
    const auto gate = holdNextDetail();
    select(QStringLiteral("t-2"));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    QCoreApplication::processEvents();
    composer->setPrompt(QStringLiteral("What was decided?"));
    EXPECT_FALSE(composer->canSend()) << "the detail loads";
    EXPECT_EQ(composer->barOpacity(), 0.6);
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return controller->hasLoadedDetail(); }));
    EXPECT_TRUE(composer->canSend());
    EXPECT_EQ(composer->barOpacity(), 1.0);

    composer->setPrompt(QStringLiteral("  \n\t "));
    EXPECT_FALSE(composer->canSend()) << "spaces only";

    auto stream = std::make_shared<standin::ReplyStream>();
    server.once("POST", "/chat", Reply::eventStream(stream));
    composer->setPrompt(QStringLiteral("first"));
    ASSERT_TRUE(composer->submitTranscriptPrompt());
    ASSERT_TRUE(stream->waitUntilAttached());
    composer->setPrompt(QStringLiteral("second"));
    EXPECT_TRUE(controller->chatModel().isStreaming());
    EXPECT_FALSE(composer->canSend()) << "streaming";
    stream->end();
    ASSERT_TRUE(waitUntil([&] { return !controller->chatModel().isStreaming(); }));
    EXPECT_TRUE(composer->canSend());

    const qint64 until = clock.now().toSecsSinceEpoch() + 60;
    server.once("POST", "/chat",
                Reply::json(500, {{"description", "account_suspended"}, {"message", "Suspended."}, {"blocked_until", until}}));
    ASSERT_TRUE(composer->submitTranscriptPrompt());
    ASSERT_TRUE(waitUntil([&] { return controller->chatModel().accountBlockedUntil().has_value()
                                       && !controller->chatModel().isStreaming(); }));
    composer->setPrompt(QStringLiteral("third"));
    EXPECT_FALSE(composer->canSend()) << "blocked until now + 60 s";
    clock.advance(120s);
    composer->refresh();
    EXPECT_TRUE(composer->canSend()) << "the block ended 60 s ago";
}

TEST_F(TranscriptReaderColumnTest, TheComposerBackdropLiesBehindTheComposerAndFadesUpward)
{
    open(QStringLiteral("t-2"));
    ComposerBackdrop *backdrop = column->composerBackdrop();
    ASSERT_TRUE(backdrop->isVisible());
    QWidget *row = column->composer()->parentWidget();
    EXPECT_EQ(backdrop->geometry().bottom(), row->geometry().bottom());
    EXPECT_EQ(backdrop->geometry().top(), row->geometry().top() - ComposerBackdrop::fadeExtent);
    EXPECT_TRUE(backdrop->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QPoint inRow = row->geometry().center();
    EXPECT_NE(column->childAt(inRow), backdrop) << "the composer lies above it";
    const QGradientStops stops = ComposerBackdrop::opacityStops();
    ASSERT_EQ(stops.size(), 3);
    EXPECT_EQ(stops.first().second.alpha(), 0);
    EXPECT_NEAR(stops[1].second.alphaF(), 0.72, 1e-4);
    EXPECT_EQ(stops[1].first, 0.45);
    EXPECT_EQ(stops.last().second.alpha(), 255);
}

TEST_F(TranscriptReaderColumnTest, TheAudioBarSpansAtLeastOneSecondAndClampsTheVolumeOnThePlayer)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("short.ogg"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=0.4"),
                  QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-y"), file});
    ASSERT_TRUE(ffmpeg.waitForFinished(60'000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);

    TranscriptAudioPlayerViewModel &player = controller->audioPlayerModel();
    ReaderAudioBar *bar = column->audioBar();
    player.load(QUrl::fromLocalFile(file));
    ASSERT_TRUE(waitUntil([&] { return player.duration() > 0.3; }, 20s));
    EXPECT_LT(player.duration(), 0.6);
    EXPECT_EQ(bar->positionSlider()->maximum(), 1000) << "the slider spans at least 1 s";
    player.seek(5.0, false);
    ASSERT_TRUE(waitUntil([&] { return player.position() > 0.3; }, 10s));
    EXPECT_LE(bar->positionSlider()->value(), bar->positionSlider()->maximum());
    EXPECT_EQ(bar->positionSlider()->value(), int(std::llround(player.position() * 1000)));

    ASSERT_NE(player.player(), nullptr);
    for (const auto &[written, stored] : {std::pair{1.7, 1.0}, std::pair{-0.2, 0.0}, std::pair{0.5, 0.5}}) {
        player.setVolume(written);
        EXPECT_EQ(player.volume(), stored) << written;
        EXPECT_DOUBLE_EQ(player.player()->volume(), stored) << written;
        EXPECT_EQ(bar->volumeSlider()->value(), int(stored * 100)) << written;
    }
    player.load(std::nullopt);
}

TEST_F(TranscriptReaderColumnTest, ALateMeetingLinkRenamesTheTranscriptItWasMadeForAndLeavesTheShownOneAlone)
{
    server.on("GET", "/v1/calendar/recordings/t-1",
              Reply::json(200, {{"meeting", {{"id", "e-9"}, {"title", "Budget review"}}}, {"can_edit", true}}));
    open(QStringLiteral("t-2"));
    CalendarRecordingLinkView *linkView = column->meetingLinkView();
    ASSERT_NE(linkView, nullptr);
    EXPECT_EQ(linkView->transcriptUUID(), QStringLiteral("t-2"));
    EXPECT_TRUE(linkView->canEdit());
    ASSERT_TRUE(waitUntil([&] { return linkView->link().has_value(); }));

    const auto gate = std::make_shared<standin::Gate>();
    server.once("PUT", "/v1/calendar/recordings/{id}",
                Reply::json(200, {{"meeting", {{"id", "e-1"}, {"title", "Weekly sync"}}},
                                  {"can_edit", true},
                                  {"renamed_title", "Weekly sync"}})
                    .heldBy(gate));
    CalendarEvent weeklySync;
    weeklySync.id = QStringLiteral("e-1");
    linkView->linkMeeting(weeklySync);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_EQ(server.requests("PUT", "/v1/calendar/recordings/{id}").first().rawPath,
              QByteArray("/v1/calendar/recordings/t-2"));

    open(QStringLiteral("t-1"));
    ASSERT_EQ(column->meetingLinkView(), linkView) << "one view serves the transcripts shown";
    EXPECT_EQ(linkView->transcriptUUID(), QStringLiteral("t-1"));
    EXPECT_FALSE(linkView->isBusy()) << "the newly shown transcript starts idle";
    ASSERT_TRUE(waitUntil([&] { return linkView->link() && linkView->link()->meeting; }));
    gate->release();
    const auto headline = [&](const QString &uuid) {
        for (const TranscriptSummary &summary : list().transcripts())
            if (summary.uuid == uuid)
                return summary.headline;
        return QString();
    };
    ASSERT_TRUE(waitUntil([&] { return headline(QStringLiteral("t-2")) == QStringLiteral("Weekly sync"); }));
    processEventsFor(50ms);
    EXPECT_EQ(headline(QStringLiteral("t-1")), QStringLiteral("Title 1"));
    EXPECT_EQ(list().selectedTranscriptDetail()->headline, QStringLiteral("Title 1")) << "the shown one keeps its title";
    EXPECT_EQ(column->headerView()->title()->title(), QStringLiteral("Title 1"));
    EXPECT_EQ(linkView->link()->meeting->title, QStringLiteral("Budget review")) << "t-1's row stays";
    EXPECT_FALSE(linkView->message().has_value());
    EXPECT_TRUE(linkView->optionsButton()->isEnabled());
}

} // namespace
