// The transcript header's metadata line: date and duration in the words of the locale, and which
// items show.

#include "window/transcriptheadermetadata.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

/// The locale's narrow and no-break spaces read as plain ones, so the texts can be written here.
QString plain(QString text)
{
    // Each special space becomes exactly one plain space, so a missing or doubled space still
    // fails the comparison.
    return text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
}

TranscriptUtterance utterance(const QString &speaker)
{
    TranscriptUtterance result;
    result.speaker = speaker;
    result.text = QStringLiteral("Words.");
    return result;
}

TEST(TranscriptHeaderMetadata, DatesFollowTheLocaleAndTheZone)
{
    // 2025-12-06 05:46:40 UTC.
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1'765'000'000, Qt::UTC);
    // The zone is passed in explicitly, so the result doesn't depend on the machine that runs the
    // test.
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(plain(transcriptHeaderDateText(moment, QLocale(QLocale::English, QLocale::UnitedStates), utc)),
              QStringLiteral("Dec 6, 5:46 AM"));
    EXPECT_EQ(plain(transcriptHeaderDateText(moment, QLocale(QLocale::German, QLocale::Germany), utc)),
              QStringLiteral("6. Dez., 05:46"));
    // The same moment nine hours ahead: 05:46 becomes 14:46, still on the same day.
    EXPECT_EQ(plain(transcriptHeaderDateText(moment, QLocale(QLocale::English, QLocale::UnitedStates),
                                             QTimeZone("Asia/Tokyo"))),
              QStringLiteral("Dec 6, 2:46 PM"));
}

TEST(TranscriptHeaderMetadata, DurationsNameOnlyTheirNonZeroUnits)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // 4980 is 3600 + 23 × 60, so no seconds are named. 3601 has no full minute, and the hour is
    // followed directly by the second. 7384 is 7200 + 180 + 4 and names all three units. Zero has
    // no unit to name and still reads "0 sec" instead of an empty text.
    const struct {
        qint64 seconds;
        const char *expected;
    } cases[] = {
        {0, "0 sec"},
        {59, "59 sec"},
        {4980, "1 hr, 23 min"},
        {3601, "1 hr, 1 sec"},
        {7384, "2 hr, 3 min, 4 sec"},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(plain(transcriptHeaderDurationText(entry.seconds, english)), QString::fromUtf8(entry.expected))
            << entry.seconds;
    EXPECT_EQ(plain(transcriptHeaderDurationText(4980, QLocale(QLocale::German, QLocale::Germany))),
              QStringLiteral("1 Std., 23 Min."));
}

TEST(TranscriptHeaderMetadata, ItemsShowOnlyWithTheirFacts)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    TranscriptDetail detail;
    detail.createdAt = 1'765'000'000;
    detail.duration = 0;
    // Four utterances but two speakers, since case and outer spaces are ignored and an empty name
    // is skipped.
    const QList<TranscriptUtterance> speakers{utterance(QStringLiteral(" Alice")), utterance(QStringLiteral("alice")),
                                              utterance(QString()), utterance(QStringLiteral("Bob "))};
    TranscriptHeaderMetadata metadata = TranscriptHeaderMetadata::of(detail, speakers, english, QTimeZone::utc());
    ASSERT_TRUE(metadata.date.has_value());
    EXPECT_EQ(metadata.duration, QStringLiteral("0 sec")) << "a duration of 0 shows";
    EXPECT_EQ(metadata.speakers, QStringLiteral("2 speakers"));

    // Takes away the ground for each item in turn: the date is unset, the duration is below zero
    // and the only speaker is blank. Comparing with a default value then checks that all of them
    // are absent at once.
    detail.createdAt.reset();
    detail.duration = -5;
    metadata = TranscriptHeaderMetadata::of(detail, {utterance(QStringLiteral("  "))}, english, QTimeZone::utc());
    EXPECT_EQ(metadata, TranscriptHeaderMetadata{}) << "no date, a negative duration, only blank speakers";
    // An unset duration is a separate case from a negative one, and neither may turn into "0 sec".
    detail.duration.reset();
    EXPECT_FALSE(TranscriptHeaderMetadata::of(detail, {}, english).duration.has_value());
}

} // namespace
