// What the reader shows, and what exporting and find act on, for each of its views, against the
// stand-in's answers.

#include "window/displayedtranscriptcontent.h"

#include "readercontentfixture.h"
#include "standin/gate.h"
#include "transcripts/readerpane/readercontent.h"
#include "transcripts/readerpane/transcriptreaderstate.h"

#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using standin::Gate;
using standin::Reply;

namespace {

const QString french = QStringLiteral("fr");

// The tests change the view through `switcher`, wait with `settled` for the answers, then ask
// `content` what is on display; `state` holds the results, such as the export selection.
class DisplayedTranscriptContentTest : public ReaderContentFixture {
protected:
    // An unknown uuid is recorded as a failure and yields an empty summary, so the test goes on
    // without dereferencing anything missing.
    TranscriptSummary transcript(const QString &uuid)
    {
        for (const TranscriptSummary &row : list().transcripts()) {
            if (row.uuid == uuid)
                return row;
        }
        ADD_FAILURE() << "no transcript " << uuid.toStdString();
        return {};
    }
    // Call only once a transcript's detail has loaded, since the optional must hold a value.
    TranscriptDetail detail() { return *list().selectedTranscriptDetail(); }
};

TEST_F(DisplayedTranscriptContentTest, TheExportTakesTheContentOnDisplay)
{
    openFirstTranscript();
    // `uuid` is the transcript being exported, which need not be the open one; `show` brings the
    // open transcript, t-1, to the view under test.
    struct Case {
        const char *name;
        std::function<void()> show;
        QString uuid;
        QString contentType;
        QString language;
    };
    const QString first = QStringLiteral("t-1");
    // Language is `default` except for a translation, which exports its own code, and a
    // translation's type decides between rows and text. In the last case t-1 shows its summary,
    // yet t-2 exports as formatted text: the view on display counts only for the transcript it
    // belongs to.
    const Case cases[] = {
        {"an AI output", [&] { switcher().selectAIAction(TranscriptAIAction::FollowUp); }, first,
         QStringLiteral("follow_up"), QStringLiteral("default")},
        {"the summary", [&] { switcher().showSummary(); }, first, QStringLiteral("summary"), QStringLiteral("default")},
        {"a French translation in rows",
         [&] { switcher().selectTranslation(QStringLiteral("Français"), french, TranscriptTranslationType::Utterances); },
         first, QStringLiteral("utterances"), french},
        {"a French translation as text",
         [&] { switcher().selectTranslation(QStringLiteral("Français"), french, TranscriptTranslationType::Formatted); },
         first, QStringLiteral("formatted_text"), french},
        {"speaker rows", [] {}, first, QStringLiteral("utterances"), QStringLiteral("default")},
        {"plain text", [&] { switcher().toggleSpeakerRows(); }, first, QStringLiteral("formatted_text"),
         QStringLiteral("default")},
        {"another transcript beside the summary", [&] { switcher().showSummary(); }, QStringLiteral("t-2"),
         QStringLiteral("formatted_text"), QStringLiteral("default")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts again from speaker rows. Without this the plain text case would leave
        // its toggle on for the next one. The preference is set before the sync, which applies it.
        switcher().selectTranscriptTab();
        state().setTranscriptDisplayModePreference(TranscriptDisplayModePreference::automatic);
        switcher().syncUtterancesVisibility();
        c.show();
        ASSERT_TRUE(settled());
        // Cleared so that an export refused in this case shows as empty and not as the selection
        // of the case before.
        state().setExportSelection(std::nullopt);
        content().openExport(transcript(c.uuid), TranscriptExportDestination::Docx);
        const ExportSelection expected{c.uuid, transcript(c.uuid).displayTitle(), c.contentType, c.language,
                                       TranscriptExportDestination::Docx};
        EXPECT_EQ(state().exportSelection(), expected);
    }
}

TEST_F(DisplayedTranscriptContentTest, NothingIsExportedWhileTheChosenTextIsPendingOrWhenExportIsDenied)
{
    openFirstTranscript();
    auto gate = std::make_shared<Gate>();
    // Only the next outline request gets this reply, and it stays unanswered until the gate is
    // released.
    server.once("GET", "/v1/transcript/{id}/outline", Reply::json(200, {{"code", 200}, {"text", "Late"}}).heldBy(gate));
    switcher().selectAIAction(TranscriptAIAction::Outline);
    ASSERT_TRUE(gate->waitUntilHeld(1));

    EXPECT_TRUE(content().isSelectedContentPending());
    EXPECT_EQ(content().displayedReaderText(), detail().displayText()) << "falls through to the transcript";
    // The reader shows the transcript in the meantime, but there is no target, so the transcript
    // cannot pass for the outline.
    EXPECT_EQ(content().selectedContentTarget(), std::nullopt);
    content().openExport(transcript(QStringLiteral("t-1")), TranscriptExportDestination::Pdf);
    EXPECT_EQ(state().exportSelection(), std::nullopt);
    content().openExport(transcript(QStringLiteral("t-2")), TranscriptExportDestination::Pdf);
    EXPECT_NE(state().exportSelection(), std::nullopt) << "another transcript is not pending";
    // Cleared so that the last check can only see what the denied export sets.
    state().setExportSelection(std::nullopt);

    gate->release();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(content().isSelectedContentPending());
    EXPECT_EQ(content().selectedContentTarget(),
              (TranscriptContentTarget{QStringLiteral("t-1"), QStringLiteral("outline"), QStringLiteral("Late")}));

    TranscriptSummary denied = transcript(QStringLiteral("t-1"));
    // View and edit are granted and the outline has arrived by now, so neither missing access nor
    // pending text explains the refusal; a right left at its default does. `denied` is a copy, so
    // the listed row keeps its own access.
    TranscriptEffectivePermissions rights;
    rights.view = true;
    rights.edit = true;
    denied.access = TranscriptAccessMetadata{};
    denied.access->effectivePermissions = rights;
    content().openExport(denied, TranscriptExportDestination::Pdf);
    EXPECT_EQ(state().exportSelection(), std::nullopt);
}

TEST_F(DisplayedTranscriptContentTest, PassagesAreTheRowsOnDisplayOrOnThePlainViewTheWholeText)
{
    const QList<TranscriptUtterance> none;
    EXPECT_EQ(content().passageUtterances(), none) << "no transcript";
    openFirstTranscript();
    EXPECT_EQ(content().passageUtterances(), state().originalUtterances());
    EXPECT_FALSE(content().isSelectedContentPending());

    switcher().toggleSpeakerRows();
    // Plain view gives one passage: an empty speaker, the whole display text, and no times.
    const QList<TranscriptUtterance> whole{{QString(), detail().displayText(), std::nullopt, std::nullopt}};
    EXPECT_EQ(content().passageUtterances(), whole);
    EXPECT_EQ(content().displayedReaderText(), detail().displayText());

    switcher().showSummary();
    ASSERT_TRUE(settled());
    EXPECT_EQ(content().passageUtterances(), none);
    EXPECT_EQ(content().selectedContentTarget(),
              (TranscriptContentTarget{QStringLiteral("t-1"), QStringLiteral("summary"), QStringLiteral("A short summary.")}));

    switcher().selectTranslation(QStringLiteral("Français"), french, TranscriptTranslationType::Utterances);
    ASSERT_TRUE(settled());
    ASSERT_EQ(content().passageUtterances().size(), 2);
    EXPECT_EQ(content().passageUtterances()[1].speaker, QStringLiteral("Ben"));
    // The target calls this view `translate`, while an export of the same view has the content
    // type `utterances`.
    EXPECT_EQ(content().selectedContentTarget()->type, QStringLiteral("translate"));
}

// The joined text of the rows is kept between refreshes; each list on display still gets its own.
TEST_F(DisplayedTranscriptContentTest, TheRowsTextFollowsEachTranscriptAndEachTranslationOnDisplay)
{
    // No target reads as empty text, so a missing one fails the comparison without dereferencing
    // an empty optional.
    const auto rowsText = [&] {
        const std::optional<TranscriptContentTarget> target = content().selectedContentTarget();
        return target ? target->text : QString();
    };
    openFirstTranscript();
    EXPECT_EQ(rowsText(), joinedUtteranceText(detail().utterances()));

    switcher().selectTranslation(QStringLiteral("Français"), french, TranscriptTranslationType::Utterances);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(rowsText().contains(QStringLiteral("Bonjour"))) << rowsText().toStdString();
    // Another language with as many rows.
    const nlohmann::json german = nlohmann::json::array({{{"speaker", "Ada"}, {"text", "Hallo"}, {"start", 0}, {"end", 900}},
                                                         {{"speaker", "Ben"}, {"text", "Servus"}, {"start", 1000}, {"end", 1800}}});
    // German has two rows like French, so a kept text told apart by row count alone would still
    // read Bonjour. The rows travel as a JSON string inside the JSON reply, hence the dump.
    server.once("GET", "/v1/transcript/{id}/translate", Reply::json(200, {{"code", 200}, {"utterances", german.dump()}}));
    switcher().selectTranslation(QStringLiteral("Deutsch"), QStringLiteral("de"), TranscriptTranslationType::Utterances);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(rowsText().contains(QStringLiteral("Hallo"))) << rowsText().toStdString();
    EXPECT_FALSE(rowsText().contains(QStringLiteral("Bonjour"))) << rowsText().toStdString();

    // No language means the original; the joined text has to be that of the transcript again and
    // not the German.
    switcher().selectTranslation(untranslatedTitle(), std::nullopt, TranscriptTranslationType::Utterances);
    ASSERT_TRUE(settled());
    EXPECT_EQ(rowsText(), joinedUtteranceText(detail().utterances()));
}

TEST_F(DisplayedTranscriptContentTest, AProcessingSourceIsKeptOnlyFromContentOnDisplay)
{
    openFirstTranscript();
    auto gate = std::make_shared<Gate>();
    server.once("GET", "/v1/transcript/{id}/notes", Reply::json(200, {{"code", 200}, {"text", "Notes"}}).heldBy(gate));
    switcher().selectAIAction(TranscriptAIAction::Notes);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_EQ(state().processingSourceUtterances(), state().originalUtterances()) << "the rows shown when asked";

    // Asking for another output while the first is pending keeps the first snapshot.
    switcher().selectAIAction(TranscriptAIAction::Outline);
    // Notes is still held here, so this second choice is made while the display is pending; a
    // snapshot taken now would not come from the chosen content.
    EXPECT_EQ(state().processingSourceUtterances(), state().originalUtterances());
    gate->release();
    ASSERT_TRUE(settled());

    // Going back to the transcript clears both parts of the snapshot, rows and text.
    switcher().selectTranscriptTab();
    EXPECT_TRUE(state().processingSourceUtterances().isEmpty());
    EXPECT_EQ(state().processingSourceText(), QString());
}

} // namespace
