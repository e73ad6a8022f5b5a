/*
 * Drives the scrolling transcript reader through its public calls and checks which row widgets
 * exist, where they sit and what they show. Utterances go in through updateContent or
 * setUtterances, blank ones are left out, and the rest get bands from a list of offsets measured
 * for a width. Scrolling then gives widgets to the bands near the visible part. A presentation
 * carries navigation requests and the processing state into the same view. Rows are keyed by their
 * place among the shown utterances, which can differ from the index in the source list. Tests of
 * timed work wait for a condition, with a time limit.
 */
#include "readerfixtures.h"
#include "testsupport.h"
#include "transcripts/reader/rowtextlayout.h"
#include "transcripts/reader/transcriptnativerow.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "transcripts/reader/transcriptrowviewport.h"
#include "transcripts/reader/transcriptselectabletextview.h"
#include "ui/uitestsupport.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quendel {
namespace {

using test::utterance;

// Gives the tests a document that is sized, filled and shown, in that order, so rows are already
// laid out when makeDocument returns. Editing is allowed, and no navigation or processing is set.
// Tests that need a hidden or unsized view build their own.
class DocumentViewTest : public test::ThemeTest {
protected:
    std::unique_ptr<TranscriptRowDocumentView> makeDocument(const QList<TranscriptUtterance> &utterances,
                                                            QSize size = {500, 600})
    {
        auto document = std::make_unique<TranscriptRowDocumentView>();
        document->resize(size);
        document->updateContent(utterances, false, true, {}, std::nullopt, nullptr, {}, {});
        document->show();
        return document;
    }
    // Returned as qreal so that it compares directly with band positions, which are in document
    // coordinates.
    static qreal scroll(TranscriptRowDocumentView &document) { return document.verticalScrollBar()->value(); }
};

TEST_F(DocumentViewTest, EmptyOrBlankListsShowNoRows)
{
    for (const auto &list : {QList<TranscriptUtterance>{}, QList<TranscriptUtterance>{utterance(QStringLiteral("A"), QStringLiteral(" \n "))}}) {
        auto document = makeDocument(list);
        // The offsets start with 1.0 and gain one entry for each shown row, so a list without rows
        // still has this one entry.
        EXPECT_EQ(document->rowLayouts(500), QList<qreal>{1.0});
        EXPECT_TRUE(document->rows().isEmpty());
    }
}

TEST_F(DocumentViewTest, BlankUtterancesKeepSourceIndices)
{
    auto document = makeDocument({utterance(QStringLiteral("A"), QStringLiteral("one")), utterance(QStringLiteral("B"), QStringLiteral("  ")),
                                  utterance(QStringLiteral("C"), QStringLiteral("three"))});
    // The blank second utterance gets no row, yet the third keeps its source index: row 1 stands
    // for utterance 2. Anything sent back to the source list, such as a bookmark, relies on that
    // number.
    EXPECT_EQ(document->sourceIndices(), (QList<qsizetype>{0, 2}));
    ASSERT_EQ(document->rows().size(), 2);
    EXPECT_EQ(document->rows().value(1)->sourceIndex(), 2);
}

TEST_F(DocumentViewTest, OffsetsComeFromTheSharedLayoutAndMatchPaintedRows)
{
    const auto list = test::numberedUtterances(12);
    // A height of 2000 keeps all twelve rows live at once, and a width of 320 makes some of the
    // texts wrap.
    auto document = makeDocument(list, {320, 2000});
    const qreal textWidth = document->viewport()->width() - rowtext::leftInset;
    // Recomputes the document's height independently: 1 at the top, then for each row the text
    // height rounded up plus 36 for the space above and below the text. A text 43.2 high gives a
    // band of 44 + 36 = 80.
    qreal expected = 1.0;
    for (const TranscriptUtterance &u : list)
        expected += std::ceil(rowTextHeight(*rowTextLayout(u.text, textWidth))) + 36;
    EXPECT_EQ(document->rowLayouts(document->viewport()->width()).last(), expected);
    ASSERT_EQ(document->rows().size(), 12);
    bool someWrap = false;
    for (auto it = document->rows().cbegin(); it != document->rows().cend(); ++it) {
        TranscriptNativeRow *row = it.value();
        // Widget geometry is relative to the viewport and bands to the document. They are equal
        // here because nothing has been scrolled.
        EXPECT_EQ(QRectF(row->geometry()), document->rowBand(it.key()));
        // The painted text fills exactly the measured band less the insets.
        const QTextLayout &painted = row->textView()->textLayout();
        EXPECT_EQ(std::ceil(rowTextHeight(painted)) + 36, document->rowBand(it.key()).height());
        someWrap = someWrap || painted.lineCount() > 1;
    }
    EXPECT_TRUE(someWrap) << "the fixture should wrap at this width";
}

// Speakers and start times have no part in measuring, so changing them must not cost the rows, the
// selection or the cached widths. The row maps are compared by pointer, which proves that the same
// widgets were kept and not equal ones built.
TEST_F(DocumentViewTest, SpeakerChangeKeepsRowsSelectionAndCacheAndRecolours)
{
    auto list = test::numberedUtterances(4);
    auto document = makeDocument(list);
    const auto rowsBefore = document->rows();
    const auto widths = document->cachedWidths();
    document->selectAll();
    list[0].speaker = QStringLiteral("Renamed");
    list[1].start = 99;
    document->setUtterances(list);
    EXPECT_EQ(document->rows(), rowsBefore);
    EXPECT_EQ(document->cachedWidths(), widths);
    EXPECT_TRUE(document->selectionAnchor());
    EXPECT_EQ(document->rows().value(0)->speaker(), QStringLiteral("Renamed"));
    // Colours are looked up by the speaker's name in lower case. The new name comes first in the
    // list and so takes colour 0.
    EXPECT_EQ(document->colors().value(QStringLiteral("renamed")), 0);
    EXPECT_EQ(document->colors().value(QStringLiteral("s1")), 1);
}

TEST_F(DocumentViewTest, TextChangeDropsRowsAndClosesAnOpenEditor)
{
    auto list = test::numberedUtterances(4);
    auto document = makeDocument(list);
    // Held across the change on purpose: the row's editor is checked again after the document has
    // dropped its rows, so the widget must outlive its place in the map.
    TranscriptNativeRow *row = document->rows().value(1);
    row->showSpeakerEditor();
    ASSERT_TRUE(row->isRenaming());
    document->selectAll();
    list[2].text = QStringLiteral("A different text");
    document->setUtterances(list);
    EXPECT_FALSE(row->isRenaming());
    // A selection holds positions in the old text, so it goes when a text changes. In the speaker
    // test above it stays.
    EXPECT_FALSE(document->selectionAnchor());
    EXPECT_EQ(document->rows().size(), 4);
    EXPECT_EQ(document->rows().value(2)->textView()->text(), QStringLiteral("A different text"));
}

TEST_F(DocumentViewTest, ClosingTheReaderWithAnEditorOpenIsSafe)
{
    auto document = makeDocument(test::numberedUtterances(4));
    document->rows().value(0)->showSpeakerEditor();
    ASSERT_TRUE(document->rows().value(0)->editorPopover());
    // Destroys the document while a row's editor popover is still open. Events are then run for a
    // moment, so that anything still queued or timed for the closed widgets gets its chance to
    // fire within the test.
    document.reset();
    test::processEventsFor(std::chrono::milliseconds(20));
}

TEST_F(DocumentViewTest, SpeakersTakePaletteColoursInOrderOfFirstAppearance)
{
    QList<TranscriptUtterance> list;
    // " A " is the same speaker as "a" once trimmed and lowered, and the empty name takes no
    // colour. The distinct speakers are therefore a, b, c, d, e, f and g, numbered 0 to 6, and
    // with six colours the last wraps to 6 % 6 = 0.
    for (const char *name : {"a", " A ", "b", "c", "", "d", "e", "f", "g"})
        list.append(utterance(QString::fromLatin1(name), QStringLiteral("text")));
    auto document = makeDocument(list);
    EXPECT_EQ(document->colors().value(QStringLiteral("a")), 0);
    EXPECT_EQ(document->colors().value(QStringLiteral("f")), 5);
    EXPECT_EQ(document->colors().value(QStringLiteral("g")), 0) << "the seventh speaker wraps";
    EXPECT_FALSE(document->colors().contains(QString()));
    EXPECT_EQ(document->colorOfRow(4).light, palette::speakerPaletteColors[0].light) << "no speaker: first colour";
}

TEST_F(DocumentViewTest, AFourthWidthEmptiesTheCache)
{
    // Neither sized nor shown, so the widths asked for below are the ones that count in the cache.
    TranscriptRowDocumentView document;
    document.updateContent(test::numberedUtterances(3), false, false, {}, std::nullopt, nullptr, {}, {});
    for (qreal width : {200.0, 300.0, 350.0})
        document.rowLayouts(width);
    EXPECT_EQ(document.cachedWidths().size(), 3);
    const QList<qreal> at300 = document.rowLayouts(300);
    EXPECT_EQ(document.cachedWidths().size(), 3) << "a cached width measures nothing";
    document.rowLayouts(400);
    // A fourth width clears the whole cache instead of pushing out the oldest entry. Width 300
    // then has to be measured again and must give the same offsets.
    EXPECT_EQ(document.cachedWidths(), QList<qreal>{400.0});
    EXPECT_EQ(document.rowLayouts(300), at300);
}

TEST_F(DocumentViewTest, OnlyNearRowsAreLiveAndScrollingReusesThem)
{
    auto document = makeDocument(test::numberedUtterances(1000));
    // Checks that each live row's band lies within 400 pixels of the visible part, and that the
    // number of widgets stays small whatever the length of the transcript.
    const auto checkLive = [&] {
        const QRectF visible = document->visibleRect();
        for (auto it = document->rows().cbegin(); it != document->rows().cend(); ++it) {
            const QRectF band = document->rowBand(it.key());
            EXPECT_TRUE(band.bottom() >= visible.top() - 400 && band.top() <= visible.bottom() + 400) << it.key();
        }
        EXPECT_LT(document->rows().size(), 40);
    };
    checkLive();
    QScrollBar *bar = document->verticalScrollBar();
    // Scrolls far enough for the view to create as many row widgets as it needs with rows on both
    // sides. At the very top there is nothing above to keep live, so a count taken there would be
    // too low.
    for (int step = 0; step < 5; ++step)
        bar->setValue(bar->value() + 600);
    // Counts the viewport's child widgets rather than the entries in rows(), so rows set aside for
    // reuse are included. The number must not grow over the next 40 steps.
    const qsizetype warm = document->viewport()->findChildren<TranscriptNativeRow *>().size();
    for (int step = 0; step < 40; ++step) {
        bar->setValue(bar->value() + 173);
        checkLive();
    }
    EXPECT_EQ(document->viewport()->findChildren<TranscriptNativeRow *>().size(), warm);
}

TEST_F(DocumentViewTest, RowsOnScreenStayPutWhileTheRestIsMeasuredInSlices)
{
    QList<TranscriptUtterance> list;
    // The repeat count runs through every value from 1 to 40 in each 40 utterances: 1, 38, 35 and
    // so on. Neighbouring rows thus differ in length.
    for (int i = 0; i < 3000; ++i)
        list.append(utterance(QStringLiteral("S%1").arg(i % 4), QStringLiteral("Words ").repeated(1 + (i * 37) % 40)));
    auto document = makeDocument(list);
    EXPECT_FALSE(document->isFullyMeasured()) << "the first paint does not wait for every row";
    // From the middle there are many estimated rows above the visible part. As their true heights
    // come in, the offsets below them move, and the scroll position has to move along to keep the
    // visible rows in place.
    document->verticalScrollBar()->setValue(document->verticalScrollBar()->maximum() / 2);
    QMap<qsizetype, int> onScreen;
    for (auto it = document->rows().cbegin(); it != document->rows().cend(); ++it)
        onScreen.insert(it.key(), it.value()->y());
    // Without this the comparison after measuring could pass by looping over nothing.
    ASSERT_FALSE(onScreen.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return document->isFullyMeasured(); }, std::chrono::seconds(30)));
    for (auto it = onScreen.cbegin(); it != onScreen.cend(); ++it) {
        ASSERT_TRUE(document->rows().contains(it.key()));
        EXPECT_EQ(document->rows().value(it.key())->y(), it.value()) << it.key();
    }
    const qreal width = document->viewport()->width();
    qreal exact = 1.0;
    // Trimmed because each text ends in a space that the view doesn't measure. Bands are whole
    // pixels, so the sums can be compared exactly even as qreal.
    for (const TranscriptUtterance &u : list)
        exact += rowBandHeight(u.text.trimmed(), width);
    EXPECT_EQ(document->currentOffsets().last(), exact);
}

// The first background slice measures the last rows, so a jump to the end right after the first paint
// ends at the document's true end, with the last row in full view.
TEST_F(DocumentViewTest, AJumpToTheEndAfterTheFirstSliceEndsAtTheLastRow)
{
    QList<TranscriptUtterance> list;
    for (int i = 0; i < 3000; ++i)
        list.append(utterance(QStringLiteral("S%1").arg(i % 4), QStringLiteral("Words ").repeated(1 + (i * 37) % 40)));
    auto document = makeDocument(list);
    // One pass through the event loop lets the first background slice run. The assertion after it
    // makes sure that one pass didn't measure everything.
    QCoreApplication::processEvents();
    ASSERT_FALSE(document->isFullyMeasured()) << "the jump comes while most rows are still estimated";
    QScrollBar *bar = document->verticalScrollBar();
    // An estimate replaced by a true height during the jump would alter the total, so an unchanged
    // total shows that the rows at the end had been measured already.
    const qreal heightBefore = document->currentOffsets().last();
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(document->currentOffsets().last(), heightBefore) << "no row shown by the jump was still estimated";
    EXPECT_EQ(bar->value(), bar->maximum());
    const qsizetype last = list.size() - 1;
    ASSERT_TRUE(document->rows().contains(last));
    EXPECT_EQ(document->rowBand(last).bottom(), document->currentOffsets().last());
    // Allows one pixel, as the scroll bar holds whole numbers only.
    EXPECT_LE(document->rowBand(last).bottom(), document->visibleRect().bottom() + 1);
}

TEST_F(DocumentViewTest, ARowWithItsEditorOpenStaysLiveFarOutOfView)
{
    auto document = makeDocument(test::numberedUtterances(1000));
    TranscriptNativeRow *row = document->rows().value(2);
    row->showSpeakerEditor();
    // Far beyond the 400-pixel margin, where row 2 would otherwise be dropped. Dropping it would
    // take the open editor away from the user.
    document->verticalScrollBar()->setValue(20000);
    EXPECT_EQ(document->rows().value(2), row);
    // The row still follows the scrolling: its position in the viewport plus the scroll value
    // gives its band in the document.
    EXPECT_EQ(QRectF(row->geometry()).translated(0, scroll(*document)), document->rowBand(2));
    row->closeSpeakerEditor();
    // The row is let go in a layout pass, not expected to vanish by closing the editor alone.
    document->layoutVisibleRows();
    EXPECT_FALSE(document->rows().contains(2));
}

TEST_F(DocumentViewTest, ViewportAnswersSizesAndSkipsEqualInputs)
{
    TranscriptRowDocumentView document;
    document.updateContent(test::numberedUtterances(5), false, false, {}, std::nullopt, nullptr, {}, {});
    TranscriptRowViewport viewport(&document);
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    // None of these is a width text can be laid out in: zero, negative, infinite, not a number, or
    // no proposal at all. Each gets no answer instead of a size.
    for (const std::optional<qreal> width : {std::optional<qreal>(0), std::optional<qreal>(-1),
                                             std::optional<qreal>(std::numeric_limits<qreal>::infinity()),
                                             std::optional<qreal>(nan), std::optional<qreal>()})
        EXPECT_FALSE(viewport.sizeThatFits(width));
    EXPECT_EQ(viewport.sizeThatFits(500), QSizeF(500, document.rowLayouts(500).last()));

    TranscriptUtterancesView a{test::numberedUtterances(2), false, true, QStringLiteral("t-1"), {QStringLiteral("S0")},
                               SpeakerEdit{QStringLiteral("S0"), QStringLiteral("X"), std::nullopt}, nullptr, {}, {}};
    TranscriptUtterancesView b = a;
    // Function objects can't be compared for equality, so the view's equality leaves them out.
    // Each check below starts again from a copy of a, so only one field differs at a time.
    b.actions.copy = [](const QString &) {};
    b.onSave = [](SpeakerEdit) -> QCoro::Task<void> { co_return; };
    EXPECT_EQ(a, b) << "actions and save are not compared";
    b = a;
    b.transcriptUUID = QStringLiteral("t-2");
    EXPECT_NE(a, b);
    b = a;
    // An edit without an index and one for utterance 0 are different requests, so the missing
    // index must not be read as 0.
    b.pendingEdit->utteranceIndex = 0;
    EXPECT_NE(a, b) << "no index against index 0";
    b = a;
    b.pendingEdit.reset();
    EXPECT_NE(a, b);
}

TEST_F(DocumentViewTest, NavigationRequestsActOncePerId)
{
    auto document = makeDocument(test::numberedUtterances(300));
    TranscriptReaderPresentation presentation;
    // Each call to to() makes a request with an id of its own, even for the same row, and that id
    // decides whether the document acts.
    presentation.navigation = TranscriptNavigationRequest::to({200, TextRange{0, 9}});
    document->setPresentation(presentation);
    ASSERT_TRUE(document->rows().contains(200));
    TranscriptNativeRow *row = document->rows().value(200);
    EXPECT_TRUE(row->isFlashing());
    EXPECT_TRUE(document->visibleRect().intersects(document->rowBand(200)));
    // Ends the flash and scrolls away first, so that a repeated jump would be visible in the
    // scroll position.
    row->endFlash();
    document->verticalScrollBar()->setValue(0);
    document->setPresentation(presentation);
    EXPECT_EQ(scroll(*document), 0) << "the same id does nothing the second time";
    // The same target under a new id scrolls and flashes again. This time the flash is left to end
    // by itself.
    presentation.navigation = TranscriptNavigationRequest::to({200, std::nullopt});
    document->setPresentation(presentation);
    EXPECT_TRUE(document->visibleRect().intersects(document->rowBand(200)));
    EXPECT_TRUE(document->rows().value(200)->isFlashing());
    EXPECT_TRUE(test::waitUntil([&] { return !document->rows().value(200)->isFlashing(); }, std::chrono::seconds(4)));
}

TEST_F(DocumentViewTest, ARequestBeforeTheViewHasAWidthWaitsForTheFirstSizedLayout)
{
    TranscriptRowDocumentView document;
    document.resize(0, 0);
    TranscriptReaderPresentation presentation;
    presentation.navigation = TranscriptNavigationRequest::to({150, std::nullopt});
    document.updateContent(test::numberedUtterances(300), false, false, {}, std::nullopt, nullptr, presentation, {});
    // With no width there are no offsets to scroll to, so the request must stay unhandled; marking
    // it as done now would lose the jump. The first layout with a real size carries it out and
    // records its id.
    EXPECT_FALSE(document.handledNavigation());
    document.resize(500, 600);
    document.show();
    EXPECT_EQ(document.handledNavigation(), presentation.navigation->id);
    EXPECT_TRUE(document.visibleRect().intersects(document.rowBand(150)));
}

TEST_F(DocumentViewTest, ATallRowShowsItsTopInASmallClip)
{
    QList<TranscriptUtterance> list = test::numberedUtterances(3);
    list.append(utterance(QStringLiteral("Long"), QStringLiteral("word ").repeated(400)));
    auto document = makeDocument(list, {400, 60});
    // A horizontal scroll bar would take height from the viewport and spoil the sum below.
    ASSERT_EQ(document->viewport()->height(), 60);
    document->navigateTo({3, std::nullopt});
    const QRectF band = document->rowBand(3);
    ASSERT_GT(band.height(), 60);
    // The row is too tall to fit, so only its beginning is brought in. With a band starting at
    // 300, the scroll is 300 + 48 - 60 = 288: the clip shows 288 to 348, and the row's first 48
    // pixels fill its lower part.
    EXPECT_EQ(scroll(*document), band.top() + 48 - 60) << "the top 48 px of the row end at the clip's bottom";
}

TEST_F(DocumentViewTest, ANavigatedRangeDeepInATallRowIsScrolledIntoViewAndHighlighted)
{
    const QString text = QStringLiteral("word ").repeated(300) + QStringLiteral("target") + QStringLiteral(" word").repeated(20);
    QList<TranscriptUtterance> list = test::numberedUtterances(2);
    list.append(utterance(QStringLiteral("Long"), text));
    auto document = makeDocument(list, {400, 200});
    // The target starts at 300 * 5 = 1500 characters, many lines down, so showing just the top of
    // the row would leave it off screen.
    const TextRange target{text.indexOf(QStringLiteral("target")), 6};
    document->navigateTo({2, target});
    TranscriptNativeRow *row = document->rows().value(2);
    ASSERT_TRUE(row);
    // The range's rectangle is relative to the text view, so it is moved into viewport coordinates
    // before the two are compared.
    const QRectF inRow = row->textView()->rectForRange(target).translated(row->textView()->mapTo(document->viewport(), QPoint(0, 0)));
    EXPECT_TRUE(QRectF(document->viewport()->rect()).contains(inRow)) << "the range is on screen";
    const auto &highlights = row->textView()->highlights();
    EXPECT_TRUE(std::any_of(highlights.cbegin(), highlights.cend(), [&](const QTextLayout::FormatRange &range) {
        return range.start == target.location && range.length == target.length;
    }));
    row->endFlash();
    EXPECT_TRUE(row->textView()->highlights().isEmpty()) << "the end of the flash removes the passage colour";
}

TEST_F(DocumentViewTest, ProcessingFocusWalksVisibleRows)
{
    auto document = makeDocument(test::numberedUtterances(3), {500, 600});
    TranscriptReaderPresentation presentation;
    presentation.processing = TranscriptProcessingKind::Action;
    document->setPresentation(presentation);
    ASSERT_EQ(document->rows().size(), 3);
    EXPECT_EQ(document->focusedRow(), 0);
    EXPECT_TRUE(document->isFocusWalking());
    QList<qsizetype> walk;
    for (int tick = 0; tick < 4; ++tick) {
        // Advances the focus by hand, so the order can be checked without waiting for a timer.
        // From row 0 it goes to 1 and 2, then wraps to 0.
        document->updateProcessingFocus(true);
        walk.append(*document->focusedRow());
    }
    EXPECT_EQ(walk, (QList<qsizetype>{1, 2, 0, 1}));
    // One row at full strength, the others dimmed (between the 0.3 s fades).
    EXPECT_TRUE(test::waitUntil([&] {
        // Counts how many rows are at each strength and not which one is lit, because the walk may
        // move on while the test waits. A row in mid-fade counts as neither.
        int full = 0;
        int dimmed = 0;
        for (TranscriptNativeRow *row : document->rows()) {
            const qreal alpha = row->textView()->textAlpha();
            full += std::abs(alpha - 1.0) < 1e-6;
            dimmed += std::abs(alpha - 0.42) < 1e-6;
        }
        return full == 1 && dimmed == 2;
    }));

    presentation.processing = TranscriptProcessingKind::Translation;
    document->setPresentation(presentation);
    // Translation hides the text outright instead of walking over it. This and the return to
    // normal are expected at once, without a fade, so the strengths are compared exactly and
    // without waiting.
    EXPECT_FALSE(document->isFocusWalking());
    for (TranscriptNativeRow *row : document->rows())
        EXPECT_EQ(row->textView()->textAlpha(), 0.0);
    presentation.processing = TranscriptProcessingKind::None;
    document->setPresentation(presentation);
    for (TranscriptNativeRow *row : document->rows())
        EXPECT_EQ(row->textView()->textAlpha(), 1.0);
}

TEST_F(DocumentViewTest, OneVisibleRowBreathesDuringAnAction)
{
    QList<TranscriptUtterance> list{utterance(QStringLiteral("Long"), QStringLiteral("word ").repeated(400)),
                                    utterance(QStringLiteral("Next"), QStringLiteral("after"))};
    // The first row is much taller than the 200-pixel view, which leaves no second visible row for
    // the focus to move to.
    auto document = makeDocument(list, {400, 200});
    TranscriptReaderPresentation presentation;
    presentation.processing = TranscriptProcessingKind::Action;
    presentation.reduceMotion = true;
    document->setPresentation(presentation);
    EXPECT_FALSE(document->isFocusWalking()) << "reduce motion: no walk";
    presentation.reduceMotion = false;
    document->setPresentation(presentation);
    ASSERT_TRUE(document->isFocusWalking());
    TranscriptSelectableTextView *text = document->rows().value(0)->textView();
    EXPECT_EQ(text->textAlpha(), 1.0);
    // Each tick fades the text to the other strength: it settles at 0.42, then 1.0, then 0.42,
    // never leaving the range between them on the way.
    qreal lowest = 1.0;
    // Both extremes start at the opposite end of the range, so each sample can only widen them.
    // The wait below feeds them every strength it sees on its way to the settled value.
    qreal highest = 0.42;
    for (const qreal settled : {0.42, 1.0, 0.42}) {
        EXPECT_TRUE(test::waitUntil([&] {
            const qreal alpha = text->textAlpha();
            lowest = std::min(lowest, alpha);
            highest = std::max(highest, alpha);
            return std::abs(alpha - settled) < 1e-6;
        })) << "expected to settle at " << settled << ", at " << text->textAlpha();
    }
    EXPECT_TRUE(document->isFocusWalking());
    EXPECT_GE(lowest, 0.42 - 1e-6);
    EXPECT_LE(highest, 1.0 + 1e-6);
}

} // namespace
} // namespace quendel
