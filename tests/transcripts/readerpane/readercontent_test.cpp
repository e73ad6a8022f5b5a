// The reader's pure rules: content targets, feedback titles, times, speeds, the language table and
// its search, the pane's state choice.

#include "transcripts/readerpane/readeraudiobar.h"
#include "transcripts/readerpane/readercontent.h"
#include "transcripts/readerpane/readerheadercontrols.h"
#include "transcripts/readerpane/readerpane.h"
#include "transcripts/readerpane/translationlanguage.h"

#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

using namespace quendel;

namespace {

TEST(ReaderContent, JoinedUtteranceTextSkipsBlankTextsAndEmptySpeakers)
{
    // Each utterance begins with its speaker and its text. The four cover a plain one, one without
    // a speaker, one with blank text, and one with spaces around both parts.
    const QList<TranscriptUtterance> utterances{{QStringLiteral("A"), QStringLiteral("hi"), {}, {}},
                                                {QString(), QStringLiteral("yo"), {}, {}},
                                                {QStringLiteral("B"), QStringLiteral(" "), {}, {}},
                                                {QStringLiteral(" C "), QStringLiteral(" ok\n"), {}, {}}};
    // The utterance of "B" disappears together with its speaker and leaves no empty paragraph.
    // Without a speaker the text stands alone, with no colon before it.
    EXPECT_EQ(joinedUtteranceText(utterances.mid(0, 3)), QStringLiteral("A: hi\n\nyo"));
    // Speaker and text are trimmed before they are joined, so " C " and " ok\n" become "C: ok".
    EXPECT_EQ(joinedUtteranceText(utterances), QStringLiteral("A: hi\n\nyo\n\nC: ok"));
    EXPECT_FALSE(hasNonBlankUtterance({utterances[2]}));
}

TEST(ReaderContent, ContentTargetNeedsATextAUuidAndAType)
{
    TranscriptDetail detail;
    detail.uuid = QStringLiteral("t-1");
    // The target keeps the trimmed text, "S" rather than "  S \n".
    EXPECT_EQ(makeTranscriptContentTarget(QStringLiteral("summary"), QStringLiteral("  S \n"), detail),
              (TranscriptContentTarget{QStringLiteral("t-1"), QStringLiteral("summary"), QStringLiteral("S")}));
    EXPECT_FALSE(makeTranscriptContentTarget(QStringLiteral("summary"), QStringLiteral(" \n "), detail));
    EXPECT_FALSE(makeTranscriptContentTarget(QStringLiteral(" "), QStringLiteral("S"), detail));
    // A uuid of spaces counts as missing, just like a blank text or type.
    detail.uuid = QStringLiteral(" ");
    EXPECT_FALSE(makeTranscriptContentTarget(QStringLiteral("summary"), QStringLiteral("S"), detail));
}

TEST(ReaderContent, FeedbackTitlesNameTheContentInWords)
{
    // Some types have a title of their own, such as "formatted_text"; in others the underscore
    // becomes a space. "Summary" comes back unchanged, capital included.
    const std::pair<const char *, const char *> cases[] = {
        {"formatted_text", "transcript"}, {"utterances", "utterances"},     {"translate", "translation"},
        {"summary", "summary"},           {"notes", "notes"},               {"follow_up", "follow up"},
        {"outline", "outline"},           {"action_items", "action items"}, {"Summary", "Summary"},
    };
    for (const auto &[type, title] : cases)
        EXPECT_EQ(feedbackTypeTitle(QLatin1String(type)), QLatin1String(title)) << type;
}

TEST(ReaderContent, PaneStateLoadingWinsThenContentThenFailure)
{
    using State = ReaderPane::State;
    struct Case {
        bool loading, detail, error;
        State state;
    };
    // Loading hides even a loaded detail and an error. Once it is over, a detail is shown in spite
    // of an error, and the error shows only when there is no detail.
    const Case cases[] = {
        {true, true, true, State::Loading},   {true, false, true, State::Loading}, {true, true, false, State::Loading},
        {false, true, true, State::Content},  {false, false, true, State::Failed}, {false, false, false, State::Empty},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReaderPane::stateFor(c.loading, c.detail, c.error), c.state) << c.loading << c.detail << c.error;
    // The padding steps from 24 to 32 exactly at a width of 900.
    EXPECT_EQ(ReaderPane::horizontalPadding(899), 24);
    EXPECT_EQ(ReaderPane::horizontalPadding(900), 32);
}

TEST(ReaderAudioBarText, TimesSpeedsAndTheSliderRange)
{
    // Seconds are cut off, not rounded: 59.9 shows as 00:59. Hours appear from 3600 on and without
    // a leading zero. Values that are no usable time, such as NaN, infinity and negative numbers,
    // show as 00:00.
    const std::pair<double, const char *> times[] = {
        {59.9, "00:59"}, {3599, "59:59"}, {3600, "1:00:00"}, {36000, "10:00:00"}, {std::nan(""), "00:00"},
        {0, "00:00"},    {-3, "00:00"},   {INFINITY, "00:00"}, {61.5, "01:01"},
    };
    for (const auto &[seconds, text] : times)
        EXPECT_EQ(formatPlaybackTime(seconds), QLatin1String(text)) << seconds;

    QStringList labels;
    for (const double speed : transcriptPlaybackSpeeds())
        labels.append(playbackSpeedLabel(speed));
    // Labels carry no trailing zeros: 1 gives "1x", not "1.0x". The order matters too, since the
    // speed menu is addressed by position elsewhere.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("0.5x"), QStringLiteral("0.75x"), QStringLiteral("1x"),
                                   QStringLiteral("1.25x"), QStringLiteral("1.5x"), QStringLiteral("2x")}));

    // The limit is exclusive: 0.2 seconds is still too short to seek in.
    EXPECT_FALSE(isAudioSliderEnabled(0.2));
    EXPECT_TRUE(isAudioSliderEnabled(0.21));
    // The maximum never drops below 1.0, so an empty or very short recording still gives the
    // slider a range that is not zero.
    EXPECT_EQ(audioSliderMaximum(0.5), 1.0);
    EXPECT_EQ(audioSliderMaximum(0), 1.0);
    EXPECT_EQ(audioSliderMaximum(61.2), 61.2);
    EXPECT_EQ(TranscriptAudioBarHeightKey::reduce(TranscriptAudioBarHeightKey::reduce(0, 40), 52), 52);
}

TEST(TranslationLanguages, TheTableHoldsAllLanguagesInMenuOrderWithUniqueCodes)
{
    const auto &languages = translationLanguages();
    ASSERT_EQ(languages.size(), 117);
    // A repeated code would collapse in the set and leave it smaller than the table.
    QSet<QString> codes;
    for (const TranslationLanguage &language : languages)
        codes.insert(language.code);
    EXPECT_EQ(codes.size(), 117);
    QStringList order;
    for (const TranslationLanguage &language : languages)
        order.append(language.code);
    // Comparing the joined codes pins the whole order at once. A language added or moved in the
    // table must be changed here too, along with the counts and positions in this test.
    EXPECT_EQ(order.join(QLatin1Char(' ')),
              QStringLiteral("en-US en-GB es fr de it pt pt-BR ru uk be pl cs sk sl hr bs sr mk bg ro hu sq el tr ka hy az "
                             "fa ar he ku ps ur hi bn pa gu mr ta te kn ml si ne dv zh zh-TW ja ko vi th km lo my id ms "
                             "fil jv su mn kk uz ky tg tt am ti om so sw rw rn mg ny lg st tn xh zu ts yo ig ha qu ay gn "
                             "ht eu ca gl cy ga gd mi sm to fj ty is fo da sv nb nn fi et lv lt nl af mt lb kw la eo br"));
    EXPECT_EQ(languages.first().code, QStringLiteral("en-US"));
    EXPECT_EQ(languages.at(7), (TranslationLanguage{QStringLiteral("pt-BR"), QStringLiteral("Português (Brasil)")}));
    EXPECT_EQ(languages.at(47), (TranslationLanguage{QStringLiteral("zh-TW"), QStringLiteral("中文 (繁體)")}));
    EXPECT_EQ(languages.last().code, QStringLiteral("br"));
    // Written as UTF-8 bytes to pin the exact letter after the O, which is easily confused with an
    // ordinary apostrophe.
    EXPECT_EQ(languages.at(62).label, QString::fromUtf8("O\xCA\xBBzbek"));
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "e" is one.
    EXPECT_EQ(languages.at(86).label, QString::fromUtf8("Ava\xC3\xB1" "e\xE2\x80\x99\xE1\xBA\xBD"));
}

TEST(TranslationLanguages, SearchMatchesLabelsThenCodesIgnoringCaseButNotAccents)
{
    const auto codes = [](const QString &search) {
        QStringList result;
        for (const TranslationLanguage &language : filteredTranslationLanguages(search))
            result.append(language.code);
        return result;
    };
    // Case is folded but accents are not, so a plain n does not find the ñ of "Español".
    EXPECT_TRUE(codes(QStringLiteral("espanol")).isEmpty());
    EXPECT_EQ(codes(QStringLiteral("ESPAÑOL")), QStringList{QStringLiteral("es")});
    EXPECT_EQ(codes(QStringLiteral("BRASIL")), QStringList{QStringLiteral("pt-BR")});
    // "pt-BR" matches by its label and by its code, and a count of 1 shows that it is still listed
    // once. Counting leaves room for other labels that contain "br".
    const QStringList br = codes(QStringLiteral("br"));
    EXPECT_EQ(br.count(QStringLiteral("pt-BR")), 1);
    EXPECT_EQ(br.count(QStringLiteral("br")), 1);
    EXPECT_TRUE(codes(QStringLiteral("zz")).isEmpty());
    EXPECT_EQ(codes(QStringLiteral("   ")).size(), 117);

    EXPECT_TRUE(showsOriginalTranslationRow(QStringLiteral("  ")));
    EXPECT_TRUE(showsOriginalTranslationRow(QStringLiteral("ORIG")));
    // The original row is no entry of the language table: "orig" finds no language, yet the row is
    // shown. The menu has to add it on its own.
    EXPECT_TRUE(codes(QStringLiteral("orig")).isEmpty());
    EXPECT_FALSE(showsOriginalTranslationRow(QStringLiteral("zz")));
}

TEST(ReaderHeaderControlsText, RecordButtonFollowsTheRecording)
{
    EXPECT_EQ(recordButtonIcon(true), QStringLiteral("stop.fill"));
    EXPECT_EQ(recordButtonIcon(false), QStringLiteral("record.circle"));
}

} // namespace
