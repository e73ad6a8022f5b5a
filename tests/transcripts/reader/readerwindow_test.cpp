// The reader on a real X server: mouse selection across rows, the speaker button's drag threshold,
// the speaker editor popover, the processing overlay, and screenshots in light and dark kept in
// QUENDEL_SCREENSHOT_DIR.

#include "fakespeakersave.h"
#include "readerfixtures.h"
#include "testsupport.h"
#include "transcripts/reader/rowtextlayout.h"
#include "transcripts/reader/shimmerclock.h"
#include "transcripts/reader/speakereditorview.h"
#include "transcripts/reader/transcriptnativerow.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "transcripts/reader/transcriptselectabletextview.h"
#include "transcripts/reader/transcriptspeakerbutton.h"
#include "transcripts/reader/transcripttextprocessingview.h"
#include "ui/uitestsupport.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

namespace quendel {
namespace {

using test::utterance;

// Row numbers in the tests follow this order: row 1 is Ben, row 2 Cleo, row 3 Dev. With eight
// lines and seven names, the last line wraps round to Ana (7 % 7 = 0).
QList<TranscriptUtterance> meeting()
{
    const QStringList names{QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Cleo"), QStringLiteral("Dev"),
                            QStringLiteral("Eli"), QStringLiteral("Fay"), QStringLiteral("Gus")};
    const QStringList lines{
        QStringLiteral("Good morning everyone, let's start with the budget review."),
        QStringLiteral("The budget for the import project is on track, we spent about sixty percent so far."),
        QStringLiteral("Great. Any risks we should know about before Friday?"),
        QStringLiteral("Only the migration of the legacy exports, which might slip by a week."),
        QStringLiteral("Then let's keep the legacy export until the migration ends."),
        QStringLiteral("Agreed. I'll update the plan and send it around this afternoon."),
        QStringLiteral("One more thing: the pricing review moves to next month."),
        QStringLiteral("Thanks all, that's everything for today."),
    };
    QList<TranscriptUtterance> list;
    // Each utterance starts 12 seconds after the one before and lasts 11, which leaves a gap of
    // one second: row 1 runs from 12000 to 23000 ms.
    for (int i = 0; i < lines.size(); ++i)
        list.append(utterance(names[i % names.size()], lines[i], qint64(i) * 12'000, qint64(i) * 12'000 + 11'000));
    return list;
}

// Holds one window with a document view filling it. SetUp() builds the empty view; a test then
// fills and shows it through load() before it asks for rows, since the row helpers look rows up in
// the view.
class ReaderWindowTest : public test::ThemeTest {
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        // A fatal failure in SetUp() keeps the test body from running, so on another platform
        // plugin the test stops here with the hint.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
        // Keeps animation out of the tests by default; the overlay test turns it back on for
        // itself.
        appearance().setReduceMotion(true);
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns the view as its Qt parent, so the raw pointer needs no delete.
        document = new TranscriptRowDocumentView(&window);
        layout->addWidget(document);
        // Fixed because tests click at set viewport points such as (300, 380), which must lie
        // inside.
        window.resize(560, 420);
    }

    // Replaces the content, shows the window and returns once it is exposed and has had 50 ms of
    // events. A presentation has to be complete before the call, as it goes in together with the
    // utterances.
    void load(const QList<TranscriptUtterance> &list, TranscriptReaderPresentation presentation = {})
    {
        const QStringList speakers{QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Cleo")};
        document->updateContent(list, false, true, speakers, std::nullopt, fake.save(), presentation, {});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        test::processEventsFor(std::chrono::milliseconds(50));
    }

    // The lookup gives null for a row the view does not hold at the moment, so use this only for
    // rows that are built.
    TranscriptSelectableTextView *text(qsizetype row) { return document->rows().value(row)->textView(); }
    /// A point in the text of `row`, given in the coordinates of `viewOf`'s text view (a drag keeps
    /// going to the view that got the press).
    QPoint middleOf(qsizetype row, qsizetype inView)
    {
        TranscriptSelectableTextView *target = text(row);
        // Half the width gives a point inside the line of text, so a drag that ends here takes
        // only part of the row.
        const QPoint local(target->width() / 2, 8);
        return text(inView)->mapFromGlobal(target->mapToGlobal(local));
    }

    static QString screenshotFolder()
    {
        const QString folder = qEnvironmentVariable("QUENDEL_SCREENSHOT_DIR", QDir::tempPath() + QStringLiteral("/quendel-screenshots"));
        // Creates missing parent folders too and does no harm when the folder exists, so both
        // rounds of screenshots can call it.
        QDir().mkpath(folder);
        return folder;
    }

    QWidget window;
    TranscriptRowDocumentView *document = nullptr;
    // Stands in for saving a speaker: a test sets its pause and failures before submitting and
    // reads the edits it received from `sent`.
    test::FakeSpeakerSave fake;
};

// Drags from the middle of row 1 to the middle of row 3, so the copy should hold the tail of Ben's
// text, all of Cleo's and the head of Dev's.
TEST_F(ReaderWindowTest, DragAcrossRowsCopiesSpeakerPrefixedPieces)
{
    load(meeting());
    TranscriptSelectableTextView *pressed = text(1);
    QTest::mousePress(pressed, Qt::LeftButton, {}, middleOf(1, 1));
    QTest::mouseMove(pressed, middleOf(2, 1));
    QTest::mouseMove(pressed, middleOf(3, 1));
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, middleOf(3, 1));
    QTest::keyClick(pressed, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    // Rows are joined by a blank line, and no text in meeting() contains one, so the split gives
    // one piece per row.
    const QStringList pieces = copied.split(QStringLiteral("\n\n"));
    ASSERT_EQ(pieces.size(), 3) << copied.toStdString();
    EXPECT_TRUE(pieces[0].startsWith(QStringLiteral("Ben: "))) << pieces[0].toStdString();
    EXPECT_EQ(pieces[1], QStringLiteral("Cleo: ") + meeting()[2].text);
    EXPECT_TRUE(pieces[2].startsWith(QStringLiteral("Dev: Only")));
    // Shows that the first piece was cut at the press point: it is shorter than the prefix plus
    // the full text.
    EXPECT_LT(pieces[0].size(), QStringLiteral("Ben: ").size() + meeting()[1].text.size());
    // Rows 0 and 4 lie just outside the selection and prove that the highlight stops at both ends.
    for (qsizetype row = 0; row < 5; ++row)
        EXPECT_EQ(document->rows().value(row)->speakerButton()->isSelectionHighlighted(), row >= 1 && row <= 3) << row;
    EXPECT_FALSE(document->isAutoscrolling());
}

TEST_F(ReaderWindowTest, DraggingBelowTheViewportKeepsScrolling)
{
    load(test::numberedUtterances(200));
    TranscriptSelectableTextView *pressed = text(1);
    // Counts changes of the scroll position, so each autoscroll step that moves the view adds one.
    QSignalSpy scrolled(document->verticalScrollBar(), &QScrollBar::valueChanged);
    QTest::mousePress(pressed, Qt::LeftButton, {}, middleOf(1, 1));
    // The point lies 100 px under the viewport's lower edge, converted to the coordinates of the
    // view that was pressed.
    const QPoint below = pressed->mapFromGlobal(document->viewport()->mapToGlobal(QPoint(100, document->viewport()->height() + 100)));
    // This is the only move sent. Scrolling after it must come from the view's own timer, not from
    // mouse events.
    QTest::mouseMove(pressed, below);
    QElapsedTimer standing;
    standing.start();
    // The move takes one step; each further one waits 50 ms, however busy the machine is.
    ASSERT_TRUE(test::waitUntil([&] { return scrolled.count() >= 5; })) << "it keeps scrolling while the mouse stands still";
    // Five changes are one from the move and four from the timer. At 50 ms each that is 200 ms,
    // less 10 ms of tolerance, so at least 190 ms must have passed.
    EXPECT_GE(standing.elapsed(), 4 * TranscriptRowDocumentView::autoscrollIntervalMs - 10) << "one step per 50 ms, no faster";
    EXPECT_TRUE(document->isAutoscrolling());
    // Rows brought in show their part of the selection.
    const auto end = document->selectionEnd();
    ASSERT_TRUE(end);
    EXPECT_GT(end->row, 6);
    // Rows strictly between the two ends must be selected in full. Row 1 and the end row are left
    // out because they may be selected in part, and rows that have no view at the moment are
    // skipped.
    for (qsizetype row = 2; row < end->row; ++row) {
        if (TranscriptNativeRow *view = document->rows().value(row)) {
            EXPECT_EQ(view->textView()->selectedRange().length, view->textView()->text().size()) << row;
        }
    }
    // Letting go has to stop the timer even though the pointer is still below the viewport.
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, below);
    EXPECT_FALSE(document->isAutoscrolling());
}

TEST_F(ReaderWindowTest, ClicksSelectWordsParagraphsAndShiftExtends)
{
    load(meeting());
    TranscriptSelectableTextView *view = text(0);
    const QPoint onGood(6, 8);
    // Two quick clicks at the same point make a double click, which selects the word under it.
    for (int click = 0; click < 2; ++click)
        QTest::mouseClick(view, Qt::LeftButton, {}, onGood);
    EXPECT_EQ(document->selectedText(), QStringLiteral("Good"));
    // Waits out the double-click interval so that the next click starts a new series instead of
    // adding to the last one.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    for (int click = 0; click < 3; ++click)
        QTest::mouseClick(view, Qt::LeftButton, {}, onGood);
    // The third click widens the selection from the word to the paragraph, which here is the whole
    // text of the row.
    EXPECT_EQ(document->selectedText(), meeting()[0].text);
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);

    // A press on a speaker that moves 4 px starts a selection with speakers; shift-click extends it.
    TranscriptSpeakerButton *speaker = document->rows().value(1)->speakerButton();
    QTest::mousePress(speaker, Qt::LeftButton, {}, QPoint(20, 8));
    // Moving from x = 20 to 24 is 4 px, just enough to count as a drag; the test with 3 px expects
    // a click.
    QTest::mouseMove(speaker, QPoint(24, 8));
    QTest::mouseRelease(speaker, Qt::LeftButton, {}, QPoint(24, 8));
    EXPECT_TRUE(document->selectionIncludesSpeaker());
    EXPECT_FALSE(document->rows().value(1)->isRenaming()) << "a drag is not a click";
    // Shift keeps the anchor in row 1 and moves only the end to row 2. The speaker flag set by the
    // first drag has to survive this, or the copied text would lose its "Ben: ".
    QTest::mouseClick(text(2), Qt::LeftButton, Qt::ShiftModifier, QPoint(text(2)->width() / 2, 8));
    EXPECT_TRUE(document->selectionIncludesSpeaker());
    EXPECT_EQ(document->selectionAnchor()->row, 1);
    EXPECT_EQ(document->selectionEnd()->row, 2);
    EXPECT_TRUE(document->selectedText()->startsWith(QStringLiteral("Ben: ")));
}

TEST_F(ReaderWindowTest, KeyboardSelectionInARowBecomesTheDocumentSelection)
{
    load(meeting());
    window.activateWindow();
    // Key events and focus depend on an active window, so the test cannot go on without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TranscriptSelectableTextView *view = text(0);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(6, 8));
    ASSERT_TRUE(view->hasFocus());
    // The caret must land at the end of the whole text, because the six steps to the left are
    // counted from there.
    QTest::keyClick(view, Qt::Key_End);
    for (int key = 0; key < 6; ++key)
        QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    const qsizetype length = meeting()[0].text.size();
    EXPECT_EQ(document->selectedText(), QStringLiteral("eview."));
    // Anchor and end come in text order, not in the order of selecting: the text has 58 units, so
    // six steps back from the end give 52 to 58.
    EXPECT_EQ(document->selectionAnchor(), (TranscriptRowDocumentView::SelectionPosition{0, length - 6}));
    EXPECT_EQ(document->selectionEnd(), (TranscriptRowDocumentView::SelectionPosition{0, length}));
    EXPECT_FALSE(document->selectionIncludesSpeaker());
    // The selection grew leftwards; one more step keeps growing from the same end.
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(document->selectedText(), QStringLiteral("review."));
    // Right without Shift drops the selection and moves the caret one step from where it stood, 51
    // to 52, rather than to the selection's end at 58.
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(document->selectionAnchor(), (TranscriptRowDocumentView::SelectionPosition{0, length - 6}))
        << "a collapse to a caret in the focused row is taken over too";
    // A bare caret gives no text at all, unlike an empty range across two rows, which gives an
    // empty string.
    EXPECT_EQ(document->selectedText(), std::nullopt);
}

TEST_F(ReaderWindowTest, SpeakerPressWithinThreePixelsClicks)
{
    load(meeting());
    TranscriptNativeRow *row = document->rows().value(1);
    TranscriptSpeakerButton *speaker = row->speakerButton();
    QTest::mousePress(speaker, Qt::LeftButton, {}, QPoint(20, 8));
    // A move of 3 px stays under the drag threshold, so the release still opens the editor and no
    // selection begins.
    QTest::mouseMove(speaker, QPoint(23, 8));
    QTest::mouseRelease(speaker, Qt::LeftButton, {}, QPoint(23, 8));
    EXPECT_TRUE(row->isRenaming());
    EXPECT_FALSE(document->selectionAnchor());
    // Closes the editor so that it is not left open when the fixture is torn down.
    row->closeSpeakerEditor();
}

TEST_F(ReaderWindowTest, EndOfOneRowToStartOfTheNextCopiesNothingButIsASelection)
{
    load(meeting());
    TranscriptSelectableTextView *first = text(0);
    // The bottom right corner lies past the last character, so the press resolves to the end of
    // the text.
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(first->width() - 1, first->height() - 1));
    // Two pixels above the text of row 1 and at its left edge, the point should resolve to offset
    // 0.
    QTest::mouseMove(first, first->mapFromGlobal(text(1)->mapToGlobal(QPoint(0, -2))));
    QTest::mouseRelease(first, Qt::LeftButton, {}, first->mapFromGlobal(text(1)->mapToGlobal(QPoint(0, -2))));
    ASSERT_TRUE(document->selectionAnchor());
    EXPECT_EQ(document->selectionAnchor()->offset, meeting()[0].text.size());
    EXPECT_EQ(document->selectionEnd()->offset, 0);
    // The result is an optional: an engaged empty string passes here, while no value would fail.
    EXPECT_EQ(document->selectedText(), QString()) << "an empty text, not none";
}

TEST_F(ReaderWindowTest, InputIsIgnoredWhileProcessing)
{
    TranscriptReaderPresentation presentation;
    // Set before load(), so the rows are already processing when the first input arrives.
    presentation.processing = TranscriptProcessingKind::Action;
    load(meeting(), presentation);
    TranscriptSelectableTextView *view = text(0);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(4, 8));
    QTest::mouseMove(view, middleOf(2, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, middleOf(2, 0));
    // Tries the route without a mouse as well, so the check below covers both the drag and the
    // direct call.
    document->selectAll();
    EXPECT_FALSE(document->selectionAnchor());
    EXPECT_FALSE(document->rows().value(0)->speakerButton()->isEnabled());
}

TEST_F(ReaderWindowTest, EditorPopoverRefusesToCloseWhileSaving)
{
    load(meeting());
    TranscriptNativeRow *row = document->rows().value(0);
    row->showSpeakerEditor();
    SpeakerEditorPopover *popover = row->editorPopover();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    auto *editor = qobject_cast<SpeakerEditorView *>(popover->content());
    ASSERT_TRUE(editor);
    // The pause must outlast the click and the 100 ms of events that follow it, so that both fall
    // within the save.
    fake.pause = std::chrono::milliseconds(600);
    // The scripted failure makes the editor offer "Check progress" afterwards, which is checked
    // once the save is over.
    fake.failures = {{202, QStringLiteral("A speaker change is already being saved.")}};
    editor->nameField()->setText(QStringLiteral("Anna"));
    editor->submit();
    // Saving has to be under way as soon as submit() returns; otherwise the click below would test
    // an idle popover.
    ASSERT_TRUE(row->isSaving());
    QTest::mouseClick(document->viewport(), Qt::LeftButton, {}, QPoint(300, 380));
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(popover->isVisible()) << "a click outside does not close it while saving";
    ASSERT_TRUE(test::waitUntil([&] { return !row->isSaving(); }));
    EXPECT_EQ(editor->actionButton()->text(), QStringLiteral("Check progress"));
    // Closing may delete the popover. The guarded pointer then turns null, so the wait accepts
    // either a deleted or a hidden popover.
    QPointer<SpeakerEditorPopover> watched(popover);
    QTest::mouseClick(document->viewport(), Qt::LeftButton, {}, QPoint(300, 380));
    EXPECT_TRUE(test::waitUntil([&] { return !watched || !watched->isVisible(); }, std::chrono::seconds(2)));
    EXPECT_FALSE(row->isRenaming());
    // One entry proves that neither click outside sent the edit again.
    ASSERT_EQ(fake.sent.size(), 1);
    EXPECT_EQ(fake.sent[0], (SpeakerEdit{QStringLiteral("Ana"), QStringLiteral("Anna"), std::nullopt}));
}

TEST_F(ReaderWindowTest, OverlayDrawsOneBarPerLineAndShimmersInStep)
{
    // A width at which the text wraps into exactly three lines.
    const QString words = QStringLiteral("The translation of this sentence is on its way and will arrive shortly now.");
    int width = 600;
    // Line breaks depend on the installed font, so the width is searched for in steps of 4 px. The
    // left inset is taken off because the text gets less room than the row.
    while (width > 40 && rowTextLayout(words, width - rowtext::leftInset)->lineCount() < 3)
        width -= 4;
    ASSERT_EQ(rowTextLayout(words, width - rowtext::leftInset)->lineCount(), 3);
    // SetUp() turned reduced motion on, and with it the bars would not sweep.
    appearance().setReduceMotion(false);
    TranscriptReaderPresentation presentation;
    presentation.processing = TranscriptProcessingKind::Translation;

    // Builds a row inside its own window, which owns it, at the height that the text needs at this
    // width, so the two rows differ only in when they were made.
    const auto makeRow = [&](QWidget &host) {
        auto *row = new TranscriptNativeRow(&host);
        row->configure(utterance(QStringLiteral("Ana"), words), false, palette::speakerPaletteColors[0], 0, {}, std::nullopt,
                       presentation, {}, nullptr);
        row->resize(width, int(rowBandHeight(words, width)));
        host.resize(row->size());
        host.show();
        return row;
    };
    QWidget firstHost;
    TranscriptNativeRow *first = makeRow(firstHost);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&firstHost));
    TranscriptTextProcessingView *overlay = first->processingView();
    ASSERT_TRUE(overlay->isVisible());
    const QTextLayout &lines = first->textView()->textLayout();
    ASSERT_EQ(overlay->bars().size(), 3);
    for (int index = 0; index < 3; ++index) {
        const QTextLine line = lines.lineAt(index);
        EXPECT_EQ(overlay->bars()[index].height(), 10);
        // Bars are centred on their lines: for a line at y = 0 that is 20 high, a bar of 10 would
        // run from 5 to 15.
        EXPECT_DOUBLE_EQ(overlay->bars()[index].center().y(), line.y() + line.height() / 2);
    }
    EXPECT_TRUE(overlay->isSweeping());
    // Gives the first overlay a head start of 700 ms. If each overlay timed its own sweep, the
    // second would lag behind and the offsets would differ.
    test::processEventsFor(std::chrono::milliseconds(700));
    QWidget secondHost;
    TranscriptNativeRow *second = makeRow(secondHost);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&secondHost));
    EXPECT_NEAR(overlay->sweepOffset(), second->processingView()->sweepOffset(), 2.0);
    EXPECT_TRUE(ShimmerClock::shared().isRunning());

    // The presentation alone must stop the sweep here, since the appearance setting is still off.
    presentation.reduceMotion = true;
    for (TranscriptNativeRow *row : {first, second}) {
        row->configure(utterance(QStringLiteral("Ana"), words), false, palette::speakerPaletteColors[0], 0, {}, std::nullopt,
                       presentation, {}, nullptr);
        EXPECT_FALSE(row->processingView()->isSweeping());
        EXPECT_EQ(row->processingView()->bars().size(), 3) << "static bars stay";
    }
    // Checked after the loop because the clock is shared and has to run as long as one of the rows
    // still sweeps.
    EXPECT_FALSE(ShimmerClock::shared().isRunning()) << "no overlay sweeps, so the clock stops";
}

TEST_F(ReaderWindowTest, Screenshots)
{
    // Both rounds use the same window and document, so each has to undo what it changed before the
    // next begins.
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance().setColorScheme(scheme);
        const QString suffix = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        TranscriptReaderPresentation presentation;
        presentation.query = QStringLiteral("budget");
        presentation.bookmarkedIndices = {5};
        presentation.canSeek = true;
        load(meeting(), presentation);
        // Places the window inside the 700 by 900 area grabbed below: it reaches to about 600 by
        // 460 and leaves room for the popover.
        window.move(40, 40);
        TranscriptSelectableTextView *pressed = text(1);
        QTest::mousePress(pressed, Qt::LeftButton, {}, middleOf(1, 1));
        QTest::mouseMove(pressed, middleOf(3, 1));
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, middleOf(3, 1));
        // The range covers the six letters of "Agreed", the first word of row 5.
        document->rows().value(5)->flashPassage(TextRange{0, 6});
        TranscriptNativeRow *edited = document->rows().value(4);
        edited->showSpeakerEditor();
        ASSERT_TRUE(edited->editorPopover());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(edited->editorPopover()));
        test::processEventsFor(std::chrono::milliseconds(150));
        // Grabs the screen rather than the window, because the popover is a window of its own and
        // would be missing from window.grab().
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 700, 900).toImage();
        ASSERT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/reader-%1.png").arg(suffix)));
        edited->closeSpeakerEditor();

        presentation.processing = TranscriptProcessingKind::Translation;
        // Changes the presentation on rows that are already shown and selected, which is what lets
        // the checks below see the selection being cleared.
        document->setPresentation(presentation);
        test::processEventsFor(std::chrono::milliseconds(100));
        const QImage processing = window.grab().toImage();
        ASSERT_TRUE(processing.save(screenshotFolder() + QStringLiteral("/reader-translating-%1.png").arg(suffix)));
        // Takes the pixel at (2, 2) as the background colour, so the check works in light and dark
        // alike and fails on a blank picture.
        EXPECT_GT(test::inkPixels(processing, processing.pixelColor(2, 2)), 1000);
        EXPECT_FALSE(document->selectionAnchor()) << "processing clears the selection";
        // Looks at the rows as well as the document, since each row keeps its own highlight and
        // selected range, which could outlive the document's selection.
        for (TranscriptNativeRow *row : document->rows()) {
            EXPECT_FALSE(row->speakerButton()->isSelectionHighlighted());
            EXPECT_EQ(row->textView()->selectedRange().length, 0);
        }
        // Ends processing, so the next round does not start from a view that ignores input.
        document->setPresentation({});
    }
}

} // namespace
} // namespace quendel
