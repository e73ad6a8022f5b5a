// The transcript chat as the reader shows it, photographed on a real X server in light and dark:
// a stored chat, a question with its answer streaming, a thinking answer, a failure, an account
// block, and the composer. The pictures stay in QUENDEL_SCREENSHOT_DIR for review.

#include "chatfixture.h"

#include "transcripts/chat/promptinputtextview.h"
#include "transcripts/chat/transcriptchatcomposer.h"
#include "transcripts/chat/transcriptchatmessagerow.h"
#include "transcripts/chat/transcriptchatscrollbehavior.h"
#include "transcripts/chat/transcriptchatthread.h"
#include "ui/design/activityindicator.h"
#include "ui/design/theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace quendel::test {
namespace {

using standin::Reply;

/// The chat pane of the reader: the thread in a scroll area over the composer, on the reader surface.
class ChatPane : public QWidget {
public:
    // Keeps references to the chat and the clock through its child widgets, so both must outlive
    // the pane. The theme is read once here: the colour scheme has to be set before a pane is
    // made.
    ChatPane(TranscriptChatViewModel &chat, Clock &clock)
    {
        const bool dark = Theme::shared().isDark();
        QPalette surface = palette();
        surface.setColor(QPalette::Window, dark ? QColor(19, 21, 28) : QColor::fromRgbF(0.985f, 0.986f, 0.993f));
        setPalette(surface);
        setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 16, 24, 0);
        scrollArea = new QScrollArea(this);
        scrollArea->setFrameShape(QFrame::NoFrame);
        scrollArea->setWidgetResizable(true);
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Neither the viewport nor the thread paints a background, so the pane's own surface shows
        // behind the messages.
        scrollArea->viewport()->setAutoFillBackground(false);
        thread = new TranscriptChatThread(chat, clock);
        thread->setAutoFillBackground(false);
        // The thread was made without a parent; the scroll area takes ownership of it here.
        scrollArea->setWidget(thread);
        behavior = new TranscriptChatScrollBehavior(scrollArea);
        // The behavior object is the context of the connection, so the connection ends when the
        // pane and its children are destroyed.
        QObject::connect(&chat, &TranscriptChatViewModel::isStreamingChanged, behavior,
                         [this, &chat] { behavior->setStreaming(chat.isStreaming()); });
        composer = new TranscriptChatComposer(chat, this);
        // The stretch gives all spare height to the messages, and the composer keeps the height it
        // asks for.
        layout->addWidget(scrollArea, 1);
        layout->addWidget(composer);
        resize(760, 640);
    }

    QScrollArea *scrollArea;
    TranscriptChatThread *thread;
    TranscriptChatScrollBehavior *behavior;
    TranscriptChatComposer *composer;
};

class ChatScreenshotTest : public ChatFixture {
protected:
    void SetUp() override
    {
        // Stops before the base set-up on any other platform, so no server is started and no model
        // is made.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
        ChatFixture::SetUp();
        Theme::shared().applyToApplication();
        // The theme is shared by the whole process, so what is changed here and in openPane() is
        // put back in TearDown().
        Theme::shared().appearance().setReduceMotion(true);
        // Without the variable the pictures go to a folder under the system's temporary directory.
        folder = qEnvironmentVariable("QUENDEL_SCREENSHOT_DIR", QDir::tempPath() + QStringLiteral("/quendel-screenshots"));
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        // The pane's widgets refer to the model, which the base TearDown() destroys, so the pane
        // has to go first.
        pane.reset();
        Theme::shared().appearance().setColorScheme(ColorScheme::Light);
        Theme::shared().appearance().setReduceMotion(false);
        ChatFixture::TearDown();
    }

    // Opens a pane on a new model with a stored chat of two messages. There must be no pane left
    // from before, as makeModel() destroys the model it would refer to.
    void openPane(ColorScheme scheme)
    {
        // Comes before the pane is built, since its constructor picks the surface colour from the
        // theme.
        Theme::shared().appearance().setColorScheme(scheme);
        makeModel();
        pane = std::make_unique<ChatPane>(*model, clock);
        pane->composer->setDetailLoaded(true);
        // The composer, the selected transcript and the merged history must all name the same
        // transcript, or the question would belong to another chat than the one shown.
        pane->composer->setTranscriptUUID(QStringLiteral("t-1"));
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        model->selectTranscript(QStringLiteral("t-1"));
        model->mergeServerHistory(
            {{QStringLiteral("user"), QStringLiteral("What is this meeting about?"), std::nullopt},
             {QStringLiteral("assistant"),
              QStringLiteral("A **weekly product sync**: the team reviews the import feature and agrees to ship it on Friday."),
              std::nullopt}},
            QStringLiteral("t-1"));
    }

    /// Saves the pane as `name`-light.png or -dark.png and returns the picture.
    QImage shoot(const QString &name)
    {
        // Gives layout, scrolling and painting time to settle before the picture is taken. In dark
        // mode the name "stored" ends up as transcript-chat-stored-dark.png.
        processEventsFor(std::chrono::milliseconds(120));
        const QImage shot = pane->grab().toImage();
        const QString suffix = Theme::shared().isDark() ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/transcript-chat-%1-%2.png").arg(name, suffix)));
        return shot;
    }

    QString folder;
    std::unique_ptr<ChatPane> pane;
};

TEST_F(ChatScreenshotTest, QuestionsAnswersFailuresAndBlocks)
{
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        openPane(scheme);
        shoot(QStringLiteral("stored"));

        // A question whose answer has no text yet, then streams in.
        auto stream = serveStream();
        pane->composer->setPrompt(QStringLiteral("What did we decide about pricing?"));
        ASSERT_TRUE(pane->composer->submitTranscriptPrompt());
        ASSERT_TRUE(stream->waitUntilAttached());
        // Two stored messages, the question and the still empty answer make four rows.
        ASSERT_TRUE(waitUntil([&] { return pane->thread->rows().size() == 4; }));
        EXPECT_NE(pane->thread->rows().last()->thinkingLine(), nullptr);
        shoot(QStringLiteral("thinking"));

        // Two events in one write, each ended by a blank line. The doubled backslashes leave \n
        // escapes in the JSON, so the line breaks reach the answer's text without splitting the
        // event's data line.
        stream->write("data: {\"delta\":\"Pricing was **not decided**. Lee will bring a proposal \"}\n\n"
                      "data: {\"delta\":\"next month:\\n\\n- compare the two tiers\\n- \"}\n\n");
        // The text ends with "- " once the second piece has been added, so both have arrived. It
        // also shows that trailing spaces survive the joining.
        ASSERT_TRUE(waitUntil([&] { return lastMessage().text.endsWith(QStringLiteral("- ")); }));
        const QImage streaming = shoot(QStringLiteral("streaming"));
        // The stream has not been ended, so the composer must still show progress.
        EXPECT_TRUE(pane->composer->progressIndicator()->isVisible());
        // The list follows the growing answer.
        EXPECT_EQ(pane->scrollArea->verticalScrollBar()->value(), pane->scrollArea->verticalScrollBar()->maximum());
        // The question's bubble is tinted towards the accent; the answer's is not.
        const auto fillOf = [&](int row) {
            // Takes a point four pixels in from the bubble's left edge at half its height, to hit
            // the fill and not the text, and maps it to the pane, whose picture is being read.
            TranscriptChatBubble *bubble = pane->thread->rows()[row]->bubble();
            return streaming.pixelColor(bubble->mapTo(pane.get(), QPoint(4, bubble->height() / 2)));
        };
        const QColor accent = Theme::shared().color(palette::workspaceAccentColor);
        // Sums the differences of the three channels: (10, 20, 30) and (13, 18, 30) are 3 + 2 + 0
        // = 5 apart.
        const auto distance = [&](const QColor &color) {
            return std::abs(color.red() - accent.red()) + std::abs(color.green() - accent.green())
                + std::abs(color.blue() - accent.blue());
        };
        // Rows 0 and 1 are the stored chat, row 2 is the question and row 3 its answer.
        EXPECT_LT(distance(fillOf(2)), distance(fillOf(3)));

        // A failure in the stream: the error line under the answer.
        stream->write("data: {\"type\":\"error\",\"message\":\"The chat service is busy. Try again in a minute.\"}\n\n");
        ASSERT_TRUE(waitUntil([&] { return pane->thread->errorLine()->isVisible(); }));
        shoot(QStringLiteral("failure"));

        // An account block: the next question is refused with a notice, and the composer locks.
        const qint64 until = clock.now().toSecsSinceEpoch() + 3600;
        // The end of the block is counted from the manual clock, not from real time: 1765000000 +
        // 3600 gives 1765003600 in Unix seconds. The clock doesn't move during the test, so the
        // block can't run out.
        server.once("POST", "/chat",
                    Reply::json(500, {{"description", "account_suspended"},
                                      {"message", "Your account is suspended for an hour."},
                                      {"blocked_until", until}}));
        pane->composer->setPrompt(QStringLiteral("And the launch date?"));
        ASSERT_TRUE(pane->composer->submitTranscriptPrompt());
        // Waits for the request to end as well, so that the picture shows the locked composer
        // without a running answer.
        ASSERT_TRUE(waitUntil([&] { return model->isAccountBlocked() && !model->isStreaming(); }));
        // Setting the prompt from code is not the same as typing; what matters is that the input
        // no longer takes edits.
        pane->composer->setPrompt(QStringLiteral("Typed while blocked"));
        EXPECT_FALSE(pane->composer->input()->isEditable());
        shoot(QStringLiteral("blocked"));
        // Must be gone before the next round, where openPane() replaces the model that this pane
        // refers to.
        pane.reset();
    }
}

// Puts three composers on one model above each other, to compare an empty one, one with two lines
// and one where chatting is not permitted. They are children of the window, so they are destroyed
// with it at the end of each round, before the model is.
TEST_F(ChatScreenshotTest, Composer)
{
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        QWidget window;
        QPalette surface = window.palette();
        surface.setColor(QPalette::Window, Theme::shared().isDark() ? QColor(19, 21, 28) : QColor(251, 251, 253));
        window.setPalette(surface);
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 16, 24, 0);
        TranscriptChatComposer *composers[3];
        // A reference to the array slot, so that the assignment fills the array.
        for (auto *&composer : composers) {
            composer = new TranscriptChatComposer(*model, &window);
            composer->setDetailLoaded(true);
            layout->addWidget(composer);
        }
        composers[1]->setPrompt(QStringLiteral("Summarise the decisions\nand who owns each one"));
        composers[2]->setChatPermitted(false);
        window.resize(700, 360);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The input adapts its height to the text only after events have run. The empty composer
        // above it serves as the measure.
        ASSERT_TRUE(waitUntil([&] { return composers[1]->input()->height() > composers[0]->input()->height(); }));
        processEventsFor(std::chrono::milliseconds(100));
        const QString suffix = Theme::shared().isDark() ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(window.grab().toImage().save(folder + QStringLiteral("/transcript-chat-composer-%1.png").arg(suffix)));
        // The taller neighbour must not have stretched the empty composer.
        EXPECT_EQ(composers[0]->input()->height(), composers[0]->input()->minHeight());
        EXPECT_EQ(composers[2]->barOpacity(), TranscriptChatComposer::dimmedOpacity);
    }
}

} // namespace
} // namespace quendel::test
