/*
 * Tests one transcript row widget by itself, without the document that normally places and reuses
 * it. Each test hands the row an utterance, a presentation and a source index through configure,
 * then reads back its geometry, highlights, menu titles or drawn pixels. Calling configure again
 * on the same row is how a change reaches it, and several tests do so to see what is kept and what
 * is cleared. Clicks are replaced by direct calls to the row's methods.
 */
#include "readerfixtures.h"
#include "transcripts/reader/transcriptnativerow.h"
#include "transcripts/reader/transcriptselectabletextview.h"
#include "transcripts/reader/transcriptspeakerbutton.h"
#include "ui/uitestsupport.h"

#include <QMenu>
#include <QToolButton>

namespace quendel {
namespace {

using test::utterance;

// Shortens configure to what the tests vary. The rest is fixed: the first palette colour, two
// known speaker names, no pending edit, no save function and empty actions. A test that needs
// actions calls the row's own configure.
class NativeRowTest : public test::ThemeTest {
protected:
    void configure(TranscriptNativeRow &row, const TranscriptUtterance &u, TranscriptReaderPresentation presentation = {},
                   bool canEdit = true, qsizetype sourceIndex = 0)
    {
        row.configure(u, canEdit, palette::speakerPaletteColors[0], sourceIndex, {QStringLiteral("Ana"), QStringLiteral("Ben")},
                      std::nullopt, presentation, TranscriptReaderActions{}, nullptr);
    }
};

TEST_F(NativeRowTest, TimestampTexts)
{
    // Times are in milliseconds and are cut to whole seconds, never rounded up: 59'999 is still
    // 00:59. From one hour on, an hour part without a leading zero is added, so 3'725'000 ms, or
    // 3600 + 120 + 5 seconds, reads 1:02:05. A negative start means there is no time to show.
    const QList<std::pair<qint64, std::optional<QString>>> cases{
        {0, QStringLiteral("00:00")},          {59'999, QStringLiteral("00:59")},
        {65'000, QStringLiteral("01:05")},     {3'599'999, QStringLiteral("59:59")},
        {3'600'000, QStringLiteral("1:00:00")}, {3'725'000, QStringLiteral("1:02:05")},
        {36'000'000, QStringLiteral("10:00:00")}, {-1, std::nullopt},
    };
    for (const auto &[start, expected] : cases)
        EXPECT_EQ(TranscriptNativeRow::timestampText(start), expected) << start;
}

TEST_F(NativeRowTest, LayoutAtNarrowWidths)
{
    struct Case {
        int width;
        int actionBarX;
        int textWidth;
    };
    // The text begins 16 pixels in and takes the rest of the width, but at least 1: 100 - 16 = 84,
    // 60 - 16 = 44, and for a width of 10 just 1 instead of -6. The action bar's x likewise stops
    // at 0.
    for (const Case c : {Case{100, 20, 84}, Case{60, 0, 44}, Case{10, 0, 1}}) {
        TranscriptNativeRow row;
        configure(row, utterance(QStringLiteral("Ana"), QStringLiteral("Hello there"), 1000));
        row.resize(c.width, 80);
        row.show();
        EXPECT_EQ(row.speakerButton()->geometry(), QRect(0, 8, 40, 16)) << c.width;
        EXPECT_EQ(row.actionBar()->x(), c.actionBarX) << c.width;
        // The text's height is the row's less 36, with 28 above and 8 below: 80 - 36 = 44.
        EXPECT_EQ(row.textView()->geometry(), QRect(16, 28, c.textWidth, 44)) << c.width;
        EXPECT_EQ(row.timestampButton()->x(), 48) << c.width;
    }
}

TEST_F(NativeRowTest, FindHighlightsAreOverlaysAndLeaveTheTextAlone)
{
    TranscriptNativeRow row;
    TranscriptReaderPresentation presentation;
    // The query is trimmed and then matched without regard to case or accents, so "über" finds
    // "uber", "UBER" and "Über" at 0, 6 and 15.
    presentation.query = QStringLiteral("  über ");
    const QString text = QStringLiteral("uber, UBER and Über");
    configure(row, utterance(QStringLiteral("Ana"), text), presentation);
    QList<std::pair<int, int>> ranges;
    for (const QTextLayout::FormatRange &range : row.textView()->highlights())
        ranges.append({range.start, range.length});
    EXPECT_EQ(ranges, (QList<std::pair<int, int>>{{0, 4}, {6, 4}, {15, 4}}));
    // Finding only lays formats over the text. Changing the text itself would shift the positions
    // that selections and bookmarks use.
    EXPECT_EQ(row.textView()->text(), text);

    // A query of nothing but spaces matches nothing, and it must also clear the highlights left by
    // the search before it.
    presentation.query = QStringLiteral("   ");
    configure(row, utterance(QStringLiteral("Ana"), text), presentation);
    EXPECT_TRUE(row.textView()->highlights().isEmpty());
}

TEST_F(NativeRowTest, EmptySpeakerHasNoSpeakerEntriesAndNoEditor)
{
    TranscriptNativeRow row;
    configure(row, utterance(QStringLiteral("  "), QStringLiteral("Words"), 0));
    row.resize(400, 80);
    EXPECT_TRUE(row.speakerButton()->isHidden());
    // With the speaker button hidden, the timestamp moves left to the edge of the text, from 48 to
    // 16.
    EXPECT_EQ(row.timestampButton()->x(), 16);
    // The caller owns the menu that passageMenu returns, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(row.passageMenu());
    QStringList titles;
    for (QAction *action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Copy"), QStringLiteral("Bookmark passage"), QStringLiteral("Ask AI about this"),
                                   QStringLiteral("Jump to playback")}));
    // Both ways into the editor must do nothing without a speaker, even though editing is allowed
    // for this row.
    row.speakerClicked();
    row.beginRename();
    EXPECT_FALSE(row.isRenaming());
}

TEST_F(NativeRowTest, BookmarkedRowOffersRemoval)
{
    TranscriptNativeRow row;
    TranscriptReaderPresentation presentation;
    presentation.bookmarkedIndices = {4};
    // Bookmarks are stored by source index, so the row is given index 4 to match the set.
    configure(row, utterance(QStringLiteral("Ana"), QStringLiteral("Words")), presentation, true, 4);
    EXPECT_EQ(row.bookmarkButton()->toolTip(), QStringLiteral("Remove bookmark"));
    std::unique_ptr<QMenu> menu(row.passageMenu());
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("Remove bookmark"));
    // Taken from the end of the menu, where the two speaker entries sit when the utterance has a
    // speaker.
    const QStringList last{menu->actions().at(menu->actions().size() - 2)->text(), menu->actions().last()->text()};
    EXPECT_EQ(last, (QStringList{QStringLiteral("Show speaker statements"), QStringLiteral("Edit speaker")}));
    EXPECT_FALSE(menu->actions().at(menu->actions().size() - 2)->isEnabled()) << "no inspect action was given";
}

TEST_F(NativeRowTest, ActionsReceiveTheRowsPassage)
{
    TranscriptNativeRow row;
    QString copied;
    std::optional<std::pair<qsizetype, TextRange>> bookmarked;
    std::optional<qint64> sought;
    TranscriptReaderActions actions;
    actions.copy = [&](const QString &text) { copied = text; };
    actions.bookmark = [&](qsizetype index, TextRange range) { bookmarked = {index, range}; };
    actions.seek = [&](qint64 start) { sought = start; };
    TranscriptReaderPresentation presentation;
    presentation.canSeek = true;
    // The text has a space at either end, which the row removes. The ranges used below count in
    // the trimmed text: {6, 5} is "world" there, while in the text as given it would be " worl".
    row.configure(utterance(QStringLiteral("Ana"), QStringLiteral(" Hello world "), 7000), true, palette::speakerPaletteColors[1], 3,
                  {}, std::nullopt, presentation, actions, nullptr);
    row.copyPassage();
    EXPECT_EQ(copied, QStringLiteral("Hello world")) << "nothing selected copies the whole text";
    row.textView()->setSelectedRange({6, 5});
    row.copyPassage();
    EXPECT_EQ(copied, QStringLiteral("world"));
    row.bookmarkPassage();
    ASSERT_TRUE(bookmarked);
    // The index handed to the action is the source index given to configure, so the receiver can
    // find the utterance in its own list.
    EXPECT_EQ(bookmarked->first, 3);
    EXPECT_EQ(bookmarked->second, (TextRange{6, 5}));
    row.seek();
    EXPECT_EQ(sought, 7000);
}

TEST_F(NativeRowTest, ReuseForAnotherUtteranceForgetsTransientState)
{
    TranscriptNativeRow row;
    row.resize(400, 80);
    configure(row, utterance(QStringLiteral("Ana"), QStringLiteral("First words")), {}, true, 0);
    row.textView()->setSelectedRange({0, 5});
    row.flashPassage(std::nullopt);
    EXPECT_TRUE(row.isFlashing());
    // The same text at the same index is a refresh, as when only the presentation changes, so the
    // selection and a running flash survive it.
    configure(row, utterance(QStringLiteral("Ana"), QStringLiteral("First words")), {}, true, 0);
    EXPECT_EQ(row.textView()->selectedRange(), (TextRange{0, 5})) << "same text keeps the selection";
    EXPECT_TRUE(row.isFlashing());
    // Only the index differs, though the words are the same. The widget now stands for another
    // utterance, so the selection, the flash and the visible action bar of the old one must not
    // carry over.
    configure(row, utterance(QStringLiteral("Ana"), QStringLiteral("First words")), {}, true, 1);
    EXPECT_EQ(row.textView()->selectedRange(), (TextRange{0, 0}));
    EXPECT_FALSE(row.isFlashing());
    EXPECT_EQ(row.actionBarOpacity(), 0.0);
}

TEST_F(NativeRowTest, ProcessingHidesTextAndDisablesTheSpeaker)
{
    TranscriptNativeRow row;
    row.resize(400, 80);
    TranscriptReaderPresentation presentation;
    presentation.processing = TranscriptProcessingKind::Translation;
    configure(row, utterance(QStringLiteral("Ana"), QStringLiteral("Words")), presentation);
    EXPECT_EQ(row.textView()->textAlpha(), 0.0);
    // Hidden text must not be selectable either, or it could be selected and copied unseen.
    EXPECT_FALSE(row.textView()->isSelectable());
    // Processing overrides canEdit, which is true here.
    EXPECT_FALSE(row.speakerButton()->isEnabled());
    presentation.processing = TranscriptProcessingKind::None;
    configure(row, utterance(QStringLiteral("Ana"), QStringLiteral("Words")), presentation);
    EXPECT_EQ(row.textView()->textAlpha(), 1.0);
    EXPECT_TRUE(row.textView()->isSelectable());
}

TEST_F(NativeRowTest, ABookmarkedRowShowsItsMarkerWithoutThePointer)
{
    // Counts pixels in the action bar's area whose three channel differences from the accent
    // colour add up to less than 60. The addition binds before the comparison, so each pixel adds
    // 0 or 1. Widget coordinates are used directly as image pixels, which holds at a device pixel
    // ratio of 1.
    const auto accentPixels = [](TranscriptNativeRow &row) {
        const QImage shot = row.grab().toImage();
        const QColor accent = Theme::shared().color(palette::workspaceAccentColor);
        int count = 0;
        const QRect area = row.actionBar()->geometry();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                count += std::abs(pixel.red() - accent.red()) + std::abs(pixel.green() - accent.green())
                        + std::abs(pixel.blue() - accent.blue()) < 60;
            }
        return count;
    };
    TranscriptNativeRow row;
    row.resize(400, 80);
    TranscriptReaderPresentation presentation;
    configure(row, utterance(QStringLiteral("Ana"), QStringLiteral("Kept for later"), 1000), presentation);
    row.show();
    // Confirms that the hover controls are invisible, so the pixels counted later can't come from
    // the bar fading in.
    EXPECT_EQ(row.actionBarOpacity(), 0.0) << "no pointer over the row";
    EXPECT_EQ(accentPixels(row), 0);
    // Index 0 is the source index that configure uses by default, so this bookmarks the row on
    // show.
    presentation.bookmarkedIndices.insert(0);
    configure(row, utterance(QStringLiteral("Ana"), QStringLiteral("Kept for later"), 1000), presentation);
    EXPECT_GT(accentPixels(row), 10) << "the marker shows without hover";
}

} // namespace
} // namespace quendel
