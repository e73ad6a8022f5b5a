// Screenshots of the reader pane's four states, the audio bar and the translation and more-actions
// popovers, in light and dark on a real X server, kept for review in the folder named by
// QUENDEL_SCREENSHOT_DIR (the build folder's "screenshots").

#include "readerpanefixture.h"
#include "standin/gate.h"
#include "transcripts/readerpane/readeraudiobar.h"
#include "transcripts/readerpane/readerheadercontrols.h"
#include "transcripts/readerpane/readerpane.h"
#include "transcripts/readerpane/toolbarcontrol.h"
#include "transcripts/readerpane/transcripttoastview.h"
#include "transcripts/readerpane/translationmenu.h"
#include "ui/design/theme.h"
#include "screenshotfolder.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace quendel;
using namespace quendel::test;
using standin::Reply;

namespace {

class ReaderPaneScreensTest : public ReaderPaneFixture {
protected:
    void SetUp() override
    {
        ReaderPaneFixture::SetUp();
        Theme::shared().applyToApplication();
        Theme::shared().appearance().setReduceMotion(true);
    }

    void TearDown() override
    {
        Theme::shared().appearance().setColorScheme(std::nullopt);
        Theme::shared().appearance().setReduceMotion(std::nullopt);
        ReaderPaneFixture::TearDown();
    }

    /// The window's area of the screen, popovers included.
    void saveScreen(QWidget &window, const QString &name, int extraHeight = 0)
    {
        processEventsFor(std::chrono::milliseconds(300));
        const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size() + QSize(0, extraHeight));
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        EXPECT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(screenshotFolder() + QLatin1Char('/') + name)) << name.toStdString();
    }

    void save(QWidget &widget, const QString &name)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        processEventsFor(std::chrono::milliseconds(200));
        ASSERT_TRUE(widget.grab().save(screenshotFolder() + QLatin1Char('/') + name)) << name.toStdString();
    }
};

TEST_F(ReaderPaneScreensTest, StatesAudioBarAndPopoversInLightAndDark)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    server.on("GET", "/v1/transcript/t-2", Reply::json(500, {{"message", "The service is unavailable."}}));
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        const QString suffix = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        model->clearSelectedTranscript();
        state->setSummaryVisible(false);
        state->setUtterancesVisible(true);

        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(900, 640);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 8, 0, 0);
        auto *header = new ReaderHeaderControls(*state, *player, &window);
        layout->addWidget(header, 0, Qt::AlignLeft);
        auto *pane = new ReaderPane(*state, *toasts, &window);
        layout->addWidget(pane, 1);
        auto *bar = new ReaderAudioBar(*player, &window);
        layout->addWidget(bar);
        window.show();

        EXPECT_EQ(pane->currentState(), ReaderPane::State::Empty);
        save(window, QStringLiteral("readerpane-empty-") + suffix + QStringLiteral(".png"));

        const auto gate = holdNext("GET", "/v1/transcript/{id}");
        model->selectTranscript(summary(Row{1}));
        ASSERT_TRUE(waitUntil([&] { return pane->currentState() == ReaderPane::State::Loading; }));
        save(window, QStringLiteral("readerpane-loading-") + suffix + QStringLiteral(".png"));
        gate->release();
        ASSERT_TRUE(waitUntil([&] { return state->hasLoadedDetail() && !model->isTranscriptAudioAvailabilityLoading(); }));
        save(window, QStringLiteral("readerpane-content-") + suffix + QStringLiteral(".png"));

        // The window shows the summary in place of the utterances.
        state->setUtterancesVisible(false);
        state->setSummaryVisible(true);
        header->translationMenu()->openPopover();
        ASSERT_TRUE(header->translationMenu()->popover()->isVisible());
        saveScreen(window, QStringLiteral("readerpane-summary-translation-") + suffix + QStringLiteral(".png"));
        header->translationMenu()->closePopover();

        header->toggleActionMenu();
        ASSERT_TRUE(header->actionPopover()->isVisible());
        saveScreen(window, QStringLiteral("readerpane-more-actions-") + suffix + QStringLiteral(".png"));
        header->toggleActionMenu();
        save(*bar, QStringLiteral("readerpane-audiobar-") + suffix + QStringLiteral(".png"));

        TranscriptToastView toast(*toasts, pane);
        toasts->show(QStringLiteral("Text copied."), TranscriptToast::Kind::Success);
        toast.move((pane->width() - toast.width()) / 2, pane->height() - toast.height() - 16);
        toast.raise();
        save(window, QStringLiteral("readerpane-toast-") + suffix + QStringLiteral(".png"));
        clock.advance(std::chrono::seconds(2));

        model->selectTranscript(summary(Row{2}));
        ASSERT_TRUE(waitUntil([&] { return pane->currentState() == ReaderPane::State::Failed; }));
        save(window, QStringLiteral("readerpane-failed-") + suffix + QStringLiteral(".png"));
    }
}

} // namespace
