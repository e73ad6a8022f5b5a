// The reader of a long transcript in the signed-in window on a real X server (Xvfb), light and
// dark: mid-scroll, with the speaker editor open, with a chat answer streaming below the last row,
// and while the summary is asked for again. The screenshots are kept in QUENDEL_SCREENSHOT_DIR.

#include "readercontentfixture.h"
#include "screenshotfolder.h"
#include "standin/demooutputs.h"
#include "standin/gate.h"
#include "standin/replystream.h"
#include "transcripts/chat/transcriptchatcomposer.h"
#include "transcripts/chat/transcriptchatviewmodel.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/reader/speakereditorpopover.h"
#include "transcripts/reader/transcriptnativerow.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "transcripts/readerpane/readerpane.h"
#include "ui/design/theme.h"
#include "window/accountview.h"
#include "window/transcriptreadercolumn.h"
#include "window/transcriptviewswitcher.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;
using nlohmann::json;
using standin::Reply;

namespace {

// One test walks a window through four states in a fixed order and saves a picture of each. Each
// pass of its loop forces one colour scheme and builds a fresh AccountView over the server,
// library and store that both passes share. Every state is waited for before the grab, and the
// stream or gate behind a loading state is finished before the next step starts. The pictures are
// not compared with anything, so the test fails only when a state is not reached or a file cannot
// be written.
class ReaderScreensTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        Theme::shared().applyToApplication();
    }

    void TearDown() override
    {
        // The theme is shared by the whole process, so the scheme forced by the last pass would
        // otherwise carry over into later tests.
        Theme::shared().appearance().setColorScheme(std::nullopt);
        processEventsFor(20ms);
    }
};

/// The window with `popup` drawn where it floats over it.
QImage windowWith(QWidget &window, QWidget *popup)
{
    // QWidget::grab() paints a widget and its children but not a separate top-level window, so the
    // popup is grabbed by itself and painted on top.
    QImage image = window.grab().toImage();
    if (popup && popup->isVisible()) {
        QPainter painter(&image);
        // The popup's corner goes through screen coordinates: with the window at (100, 50) and the
        // popup at (500, 300), it is drawn at (400, 250).
        painter.drawPixmap(window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    return image;
}

void save(const QImage &image, const QString &name, ColorScheme scheme)
{
    const QString path = screenshotFolder() + QStringLiteral("/%1-%2.png").arg(
                             name, scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
    // A fatal assertion in a helper leaves only the helper, so the test goes on to its next
    // picture after a failed save.
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

TEST_F(ReaderScreensTest, ALongTranscriptItsSpeakerEditorAStreamingAnswerAndARegeneratedSummary)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    serveReaderOutputs(server);
    // The 5,000 utterances go into the library before any window exists, so both passes load the
    // long version.
    ASSERT_TRUE(library->update("t-2", [](json &row) { row["utterances"] = standin::demoDistinctWorkshopUtterances(5000); }));

    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        AccountView view(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
        view.resize(1200, 800);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        AccountViewController &controller = *view.controller();
        TranscriptListViewModel &list = controller.transcriptsModel();
        ASSERT_TRUE(waitUntil([&] { return list.transcripts().size() == 2 && !list.isLoading(); }));
        view.libraryPanel()->selectTranscript(list.transcripts().first());
        TranscriptReaderColumn *column = view.readerColumn();
        ASSERT_TRUE(waitUntil([&] { return column->utterancesDocument() && !column->utterancesDocument()->rows().isEmpty(); },
                              30s));
        QScrollBar *bar = column->pane()->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        processEventsFor(300ms);
        save(view.grab().toImage(), QStringLiteral("reader-long-transcript"), scheme);

        TranscriptRowDocumentView *document = column->utterancesDocument();
        // value() gives a null pointer for a row index that does not exist, which the next
        // assertion reports instead of a crash.
        TranscriptNativeRow *row = document->rows().value(document->visibleRows().value(1));
        ASSERT_NE(row, nullptr);
        row->showSpeakerEditor();
        ASSERT_TRUE(waitUntil([&] { return row->editorPopover() && row->editorPopover()->isVisible(); }));
        processEventsFor(200ms);
        save(windowWith(view, row->editorPopover()), QStringLiteral("reader-speaker-editor"), scheme);
        row->editorPopover()->dismiss();

        // The bar is sent to its end on each poll, because its maximum can move while rows are
        // still being measured; a single jump could stop short of the last row.
        ASSERT_TRUE(waitUntil([&] {
            bar->setValue(bar->maximum());
            return column->utterancesDocument()->isFullyMeasured();
        }, 60s));
        auto stream = std::make_shared<standin::ReplyStream>();
        // The reply has to be registered before the prompt is submitted, or the request would not
        // meet this stream.
        server.once("POST", "/chat", Reply::eventStream(stream));
        column->composer()->setPrompt(QStringLiteral("What did we decide about the pricing page?"));
        ASSERT_TRUE(column->composer()->submitTranscriptPrompt());
        ASSERT_TRUE(stream->waitUntilAttached());
        // Four pieces are sent without an end, so the answer is still open when the picture is
        // taken.
        for (const char *piece : {"We agreed to keep the **pricing page** small ", "and ship it in two steps. ",
                                  "Sam writes up the decision by Friday, ", "and Robin sets up a follow-up "})
            stream->writeEvent(QByteArray::fromStdString(json{{"delta", piece}}.dump()));
        ASSERT_TRUE(waitUntil([&] { return !controller.chatModel().messages().isEmpty(); }));
        processEventsFor(400ms);
        save(view.grab().toImage(), QStringLiteral("reader-chat-streaming"), scheme);
        stream->end();
        ASSERT_TRUE(waitUntil([&] { return !controller.chatModel().isStreaming(); }));

        controller.viewSwitcher().selectAIAction(TranscriptAIAction::Notes);
        ASSERT_TRUE(waitUntil([&] { return !list.isActionLoading() && !column->pane()->showsProcessingSource(); }));
        auto summary = std::make_shared<standin::Gate>();
        // The gate keeps the summary reply back. Once one request is held, the summary is certain
        // to be loading during the grab, and the release lets it finish before the view is
        // destroyed.
        server.once("GET", "/v1/transcript/{id}/summary",
                    Reply::json(200, {{"code", 200}, {"text", "A new summary."}}).heldBy(summary));
        controller.viewSwitcher().showSummary();
        ASSERT_TRUE(summary->waitUntilHeld(1));
        processEventsFor(500ms);
        save(view.grab().toImage(), QStringLiteral("reader-summary-regenerating"), scheme);
        summary->release();
        ASSERT_TRUE(waitUntil([&] { return !list.isSummaryLoading(); }));
    }
}

} // namespace
