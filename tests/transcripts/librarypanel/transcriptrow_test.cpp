// A transcript row's texts and drawing: dates judged in the user's zone, the ownership line, the
// tooltip, the amber star and the row's three heights.

#include "transcripts/librarypanel/transcriptrowpainter.h"
#include "transcripts/librarypanel/transcriptrowtext.h"

#include <QImage>
#include <functional>
#include <QPainter>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using namespace transcriptrowtext;

// Checks the words a transcript's list row shows and the pixels it draws. The text tests pass a
// fixed creation time, a fixed "now" and this New York zone, so the results don't depend on the
// clock or zone of the machine. The drawing tests paint a row into a white image with drawRow,
// then count pixels of one colour or compare whole images. They reuse one painter for several
// paints, so that anything it holds on to from an earlier paint would show up. Heights and fills
// come from static functions and are checked without drawing.
const QTimeZone newYork(QByteArrayLiteral("America/New_York"));

QDateTime local(int day, int hour, int minute)
{
    // December has no daylight saving time in New York, so these times are five hours behind UTC
    // and none is skipped or repeated.
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), newYork);
}

TEST(TranscriptRowText, DateLabelJudgesDaysInTheUsersZone)
{
    const QDateTime now = local(16, 9, 30);
    struct Case {
        QDateTime created;
        QString expected;
    };
    // The cases sit on both sides of midnight. The 14th at 23:59 is already 04:59 on the 15th in
    // UTC, so counting days in UTC would call it "Yesterday" instead of giving its date.
    const Case cases[] = {
        {local(16, 0, 5), QStringLiteral("Today")},
        {local(15, 23, 59), QStringLiteral("Yesterday")}, // 04:59 UTC of the 16th
        {local(15, 0, 0), QStringLiteral("Yesterday")},
        {local(14, 23, 59), QStringLiteral("Dec 14, 2026")},
        {QDateTime(QDate(2025, 3, 2), QTime(12, 0), newYork), QStringLiteral("Mar 2, 2025")},
    };
    // Both times go in as UTC, which leaves the zone argument as the one source of the user's day.
    for (const Case &c : cases)
        EXPECT_EQ(dateLabel(c.created.toUTC(), now.toUTC(), newYork), c.expected)
            << c.created.toString(Qt::ISODate).toStdString();
}

TEST(TranscriptRowText, OwnershipLine)
{
    // Builds the metadata from the four facts that decide the line. Passing std::nullopt leaves a
    // fact absent, which differs from an empty or blank string, and the cases use both.
    const auto access = [](std::optional<QString> sharing, std::optional<WorkspaceKind> kind, std::optional<QString> name,
                           std::optional<QString> creatorUuid) {
        TranscriptAccessMetadata metadata;
        metadata.sharingSource = std::move(sharing);
        metadata.workspaceType = kind;
        metadata.creatorDisplayName = std::move(name);
        metadata.createdByUserUUID = std::move(creatorUuid);
        return metadata;
    };
    struct Case {
        const char *name;
        std::optional<TranscriptAccessMetadata> access;
        std::optional<QString> expected;
    };
    // The line joins a workspace part and a creator part with a dot, and either may be missing.
    // Names are trimmed, so " Ana\n" becomes "Ana" and "   " counts as no name, which brings in
    // the uuid. A personal workspace adds no part of its own. In the last case the uuid is present
    // but empty, so nothing is left and the result is no line, not an empty one.
    const Case cases[] = {
        {"no access facts", std::nullopt, std::nullopt},
        {"shared collection wins over organization",
         access(QStringLiteral("shared_collection"), WorkspaceKind::Organization, QStringLiteral(" Ana\n"), std::nullopt),
         QStringLiteral("Shared personal · Created by Ana")},
        {"blank name falls back to the uuid's first eight",
         access(std::nullopt, WorkspaceKind::Organization, QStringLiteral("   "), QStringLiteral("3f2a9c7e-11aa-4bb0")),
         QStringLiteral("Organization · Created by 3f2a9c7e")},
        {"personal with a name", access(std::nullopt, WorkspaceKind::Personal, QStringLiteral("Ana"), std::nullopt),
         QStringLiteral("Created by Ana")},
        {"organization without a creator", access(std::nullopt, WorkspaceKind::Organization, std::nullopt, std::nullopt),
         QStringLiteral("Organization")},
        {"personal without a creator", access(QStringLiteral("workspace"), WorkspaceKind::Personal, std::nullopt, QString()),
         std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ownershipText(c.access), c.expected) << c.name;
        // The row's height asks only whether there is a line.
        EXPECT_EQ(hasOwnershipLine(c.access), c.expected.has_value()) << c.name;
    }
}

TEST(TranscriptRowText, ToolTipHasADateLineOnlyWithACreationTime)
{
    TranscriptSummary transcript;
    transcript.headline = QStringLiteral("Weekly sync");
    EXPECT_EQ(toolTip(transcript, newYork), QStringLiteral("Weekly sync"));
    // Creation times are seconds since the epoch held in a double. 15:05 in New York comes out as
    // 3:05 PM, and the tooltip gives the full date because it has no "now" to compare with.
    transcript.createdAt = double(local(14, 15, 5).toSecsSinceEpoch());
    EXPECT_EQ(toolTip(transcript, newYork), QStringLiteral("Weekly sync\nDec 14, 2026 3:05 PM"));
}

/// How many pixels of `image` inside `area` are close to `colour`.
int pixelsNear(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops. The area must lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel has to be within 30 by itself, which lets in some of the blended pixels
            // at a shape's edge but not another hue of similar brightness.
            if (qAbs(pixel.red() - colour.red()) < 30 && qAbs(pixel.green() - colour.green()) < 30
                && qAbs(pixel.blue() - colour.blue()) < 30)
                ++count;
        }
    return count;
}

/// `transcript` drawn by `rows` into a white image 300 wide.
QImage drawRow(TranscriptRowPainter &rows, const TranscriptSummary &transcript, TranscriptRowPainter::Look look = {},
               const QDateTime &now = QDateTime::currentDateTimeUtc())
{
    QImage image(300, TranscriptRowPainter::height(transcript), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so without this fill neither the counts nor the image
    // comparisons would be repeatable.
    image.fill(Qt::white);
    QPainter painter(&image);
    rows.paint(painter, image.rect(), transcript, look, now, newYork);
    return image;
}

TEST(TranscriptRowPainter, StarredTitleBeginsWithAnAmberStar)
{
    TranscriptRowPainter rows;
    TranscriptSummary transcript;
    transcript.headline = QStringLiteral("Weekly sync");
    // Covers the first 14 pixels after the inset, where the star goes. The transcript has no date
    // or owner, so its image is exactly minimumHeight tall and the area stays inside it.
    const QRect start(TranscriptRowPainter::horizontalInset, 0, 14, TranscriptRowPainter::minimumHeight);
    EXPECT_EQ(pixelsNear(drawRow(rows, transcript), start, TranscriptRowPainter::starColor()), 0);
    transcript.isStarred = true;
    EXPECT_GT(pixelsNear(drawRow(rows, transcript), start, TranscriptRowPainter::starColor()), 10);
    // The third paint uses the same painter as the starred one, so a star left over from that
    // paint would be counted here.
    transcript.isStarred = false;
    EXPECT_EQ(pixelsNear(drawRow(rows, transcript), start, TranscriptRowPainter::starColor()), 0) << "unstarred again";
}

// Rows keep their texts laid out between paints: whatever a row shows must still follow each change.
TEST(TranscriptRowPainter, AKeptRowFollowsEveryChangeItShows)
{
    TranscriptRowPainter kept;
    TranscriptSummary original;
    // The record id stays the same through every case, so the painter can't tell from the id that
    // something has changed.
    original.recordId = QStringLiteral("7");
    original.headline = QStringLiteral("Weekly sync");
    original.createdAt = double(local(16, 9, 0).toSecsSinceEpoch());
    const QDateTime now = local(16, 12, 0).toUTC();
    struct Case {
        const char *name;
        std::function<void(TranscriptSummary &)> change;
        TranscriptRowPainter::Look look;
        QDateTime now;
    };
    // Each case changes one thing: the transcript, the look or the time. In the second the
    // transcript is untouched; created on the 16th, it reads "Today" at noon that day and
    // "Yesterday" at 08:00 on the 17th.
    const Case cases[] = {
        {"renamed", [](TranscriptSummary &t) { t.headline = QStringLiteral("Quarterly planning"); }, {}, now},
        {"a new day turns Today into Yesterday", [](TranscriptSummary &) {}, {}, local(17, 8, 0).toUTC()},
        {"ownership line", [](TranscriptSummary &t) {
             t.access = TranscriptAccessMetadata{};
             t.access->creatorDisplayName = QStringLiteral("Ana");
         }, {}, now},
        {"selected (medium title)", [](TranscriptSummary &) {}, {true, 0, ColorScheme::Light}, now},
        {"dark scheme", [](TranscriptSummary &) {}, {false, 0, ColorScheme::Dark}, now},
    };
    for (const Case &c : cases) {
        TranscriptSummary changed = original;
        c.change(changed);
        // Painting the original first gives the kept painter something to hold that is out of date
        // for the next paint.
        const QImage before = drawRow(kept, original, {}, now);
        const QImage after = drawRow(kept, changed, c.look, c.now);
        TranscriptRowPainter fresh;
        EXPECT_EQ(after, drawRow(fresh, changed, c.look, c.now)) << c.name << ": drawn as a fresh painter draws it";
        // Guards the check above: if a change made no visible difference, a stale row would equal
        // a fresh one and the case would prove nothing. The ownership line also makes the image
        // taller, and images of different sizes are unequal.
        EXPECT_NE(after, before) << c.name;
    }
}

TEST(TranscriptRowPainter, RowsKeepThreeHeights)
{
    TranscriptSummary transcript;
    const int titleOnly = TranscriptRowPainter::height(transcript);
    // The height is worked out from the transcript alone, without zone or "now", so here it
    // matters that there is a time, not which one.
    transcript.createdAt = 1'765'000'000;
    const int withDate = TranscriptRowPainter::height(transcript);
    transcript.access = TranscriptAccessMetadata{};
    transcript.access->creatorDisplayName = QStringLiteral("Ana");
    const int withOwnership = TranscriptRowPainter::height(transcript);
    EXPECT_EQ(titleOnly, TranscriptRowPainter::minimumHeight);
    // A date may fit within the minimum height, so equal is allowed here, while an ownership line
    // must add height.
    EXPECT_GE(withDate, titleOnly);
    EXPECT_GT(withOwnership, withDate);
}

TEST(TranscriptRowPainter, SelectionAndHoverFills)
{
    // The look lists selected, hovered and scheme. This one is both selected and hovered, and the
    // selected fill wins.
    const QColor selectedLight = TranscriptRowPainter::backgroundColor({true, true, ColorScheme::Light});
    EXPECT_EQ(selectedLight.rgb(), QColor::fromRgbF(0.84f, 0.86f, 0.96f).rgb());
    const QColor selectedDark = TranscriptRowPainter::backgroundColor({true, false, ColorScheme::Dark});
    EXPECT_EQ(selectedDark.rgb(), QColor::fromRgbF(0.22f, 0.235f, 0.295f).rgb());
    // Alpha is read back in coarse steps when stored in 8 bits, about 0.004 each, so the hover
    // strength is compared within 0.005 instead of exactly.
    EXPECT_NEAR(TranscriptRowPainter::backgroundColor({false, true, ColorScheme::Light}).alphaF(), 0.045, 0.005);
    EXPECT_EQ(TranscriptRowPainter::backgroundColor({false, false, ColorScheme::Light}).alpha(), 0);
}

} // namespace
} // namespace quendel
