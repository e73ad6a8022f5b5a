// The pane's states, what it shows and acts on, the frozen content while a text is prepared, the
// content actions and the toasts, against the stand-in service.

#include "readerpanefixture.h"
#include "markdown/transcriptmarkdownview.h"
#include "standin/gate.h"
#include "transcripts/readerpane/readercontentactions.h"
#include "transcripts/readerpane/readerpane.h"
#include "transcripts/readerpane/transcripttoastview.h"
#include "ui/design/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QToolButton>

using namespace quendel;
using namespace quendel::test;
using standin::Reply;

namespace {

using namespace std::chrono_literals;

class ReaderPaneTest : public ReaderPaneFixture {
protected:
    void select()
    {
        selectAndSettle(Row{1});
        server.clearRequests();
    }

    std::optional<TranscriptContentTarget> target() const { return state->selectedContentTarget(); }
    static TranscriptContentTarget targetOf(const char *type, const QString &text)
    {
        return {QStringLiteral("t-1"), QLatin1String(type), text};
    }
};

TEST_F(ReaderPaneTest, ShowsEmptyLoadingContentAndFailedStates)
{
    ReaderPane pane(*state, *toasts);
    EXPECT_EQ(pane.currentState(), ReaderPane::State::Empty);

    const auto gate = holdNext("GET", "/v1/transcript/{id}");
    model->selectTranscript(summary(Row{1}));
    ASSERT_TRUE(waitUntil([&] { return pane.currentState() == ReaderPane::State::Loading; }));
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return pane.currentState() == ReaderPane::State::Content; }));
    ASSERT_NE(pane.contentView(), nullptr);

    server.on("GET", "/v1/transcript/t-2", Reply::json(500, {{"message", "Broken"}}));
    model->selectTranscript(summary(Row{2}));
    ASSERT_TRUE(waitUntil([&] { return pane.currentState() == ReaderPane::State::Failed; }));
    EXPECT_FALSE(pane.failedMessage().isEmpty());

    model->clearSelectedTranscript();
    EXPECT_EQ(pane.currentState(), ReaderPane::State::Empty);
}

TEST_F(ReaderPaneTest, ContentTargetFollowsWhatIsShownInItsOrder)
{
    select();
    const TranscriptDetail detail = *model->selectedTranscriptDetail();
    EXPECT_EQ(target(), targetOf("utterances", joinedUtteranceText(detail.utterances())));

    state->setUtterancesVisible(false);
    EXPECT_EQ(target(), targetOf("formatted_text", detail.displayText()));

    state->setSummaryVisible(true);
    EXPECT_EQ(target(), targetOf("summary", detail.summary->trimmed()));

    // A translation of utterances acts on their joined text; its text wins over the transcript.
    state->setSummaryVisible(false);
    server.once("GET", "/v1/transcript/t-1/translate",
                Reply::json(200, {{"code", 200}, {"formatted_text", " Hallo "},
                                  {"utterances", nlohmann::json::array({{{"speaker", "A"}, {"text", "Hallo"}}}).dump()}}));
    state->setSelectedTranslation(QStringLiteral("Deutsch"), QStringLiteral("de"), TranscriptTranslationType::Formatted);
    model->translate(QStringLiteral("t-1"), QStringLiteral("de"), TranscriptTranslationType::Formatted);
    ASSERT_TRUE(waitUntil([&] { return !model->isTranslationLoading(); }));
    EXPECT_EQ(target(), targetOf("translate", QStringLiteral("Hallo")));

    // An AI output wins over the summary and the translation.
    state->setSummaryVisible(true);
    server.once("GET", "/v1/transcript/t-1/action_items", Reply::json(200, {{"code", 200}, {"text", " - do it "}}));
    state->setSelectedActionKind(TranscriptAIAction::ActionItems);
    model->runAIAction(QStringLiteral("t-1"), TranscriptAIAction::ActionItems);
    EXPECT_EQ(target(), std::nullopt) << "none while the output is produced";
    ASSERT_TRUE(waitUntil([&] { return !model->isActionLoading(); }));
    EXPECT_EQ(target(), targetOf("action_items", QStringLiteral("- do it")));
}

TEST_F(ReaderPaneTest, ABlankTranscriptGivesNoTarget)
{
    serveDetail({{"text", "  "}, {"utterances", nlohmann::json::array()}, {"summary", " "}});
    select();
    ReaderPane pane(*state, *toasts);
    // The detail's display text stands in for a blank text, as one utterance without speaker.
    ASSERT_TRUE(target());
    EXPECT_EQ(target()->type, QStringLiteral("formatted_text"));
    state->setSummaryVisible(true);
    EXPECT_EQ(target(), std::nullopt);
    EXPECT_FALSE(pane.contentActions()->isVisibleTo(&pane));
}

TEST_F(ReaderPaneTest, APendingTranslationKeepsTheFirstSnapshotAndScrollsUpOnceItsTextArrives)
{
    select();
    int factoryCalls = 0;
    ReaderPane pane(*state, *toasts);
    pane.setUtterancesViewFactory([&](const QList<TranscriptUtterance> &utterances, TranscriptProcessingKind kind, bool) {
        ++factoryCalls;
        auto *view = new QLabel(joinedUtteranceText(utterances));
        view->setProperty("processing", int(kind));
        return view;
    });
    const QList<TranscriptUtterance> original = model->selectedTranscriptDetail()->utterances();

    const auto gate = holdNext("GET", "/v1/transcript/t-1/translate",
                               [](const standin::RecordedRequest &) {
                                   return Reply::json(200, {{"code", 200}, {"formatted_text", "Bonjour"}});
                               });
    state->captureProcessingSource();
    state->setSelectedTranslation(QStringLiteral("Français"), QStringLiteral("fr"), TranscriptTranslationType::Formatted);
    model->translate(QStringLiteral("t-1"), QStringLiteral("fr"), TranscriptTranslationType::Formatted);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_EQ(state->currentProcessingKind(), TranscriptProcessingKind::Translation);
    EXPECT_TRUE(pane.showsProcessingSource());
    EXPECT_EQ(pane.contentView()->property("processing").toInt(), int(TranscriptProcessingKind::Translation));
    EXPECT_TRUE(pane.contentView()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A second request while the first is pending keeps the first snapshot.
    state->setUtterancesVisible(false);
    state->captureProcessingSource();
    EXPECT_EQ(state->processingSourceUtterances(), original);

    const int scrolls = state->transcriptTopScrollRequest();
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !model->isTranslationLoading(); }));
    EXPECT_EQ(state->transcriptTopScrollRequest(), scrolls + 1);
    EXPECT_FALSE(pane.showsProcessingSource());
    EXPECT_NE(qobject_cast<TranscriptMarkdownView *>(pane.contentView()), nullptr);
}

TEST_F(ReaderPaneTest, ShowingTheSummaryScrollsUpOnlyWithItsText)
{
    select();
    const int scrolls = state->transcriptTopScrollRequest();
    state->setSummaryVisible(true);
    EXPECT_EQ(state->transcriptTopScrollRequest(), scrolls + 1);
    state->setSummaryVisible(false);

    serveDetail({{"summary", nullptr}});
    model->selectTranscript(summary(Row{1}));
    ASSERT_TRUE(waitUntil([&] { return state->hasLoadedDetail(); }));
    const int before = state->transcriptTopScrollRequest();
    state->setSummaryVisible(true);
    EXPECT_EQ(state->transcriptTopScrollRequest(), before);
    EXPECT_TRUE(state->isSelectedContentPending());
}

TEST_F(ReaderPaneTest, CopyPutsTheTrimmedTextOnTheClipboardWithAToast)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_FALSE(copyTextToClipboard(QStringLiteral("  \n "), *toasts));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_FALSE(toasts->toast());

    EXPECT_TRUE(copyTextToClipboard(QStringLiteral("  x "), *toasts));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("x"));
    ASSERT_TRUE(toasts->toast());
    EXPECT_EQ(toasts->toast()->message, QStringLiteral("Text copied."));
    EXPECT_EQ(toasts->toast()->kind, TranscriptToast::Kind::Success);
}

TEST_F(ReaderPaneTest, LikeThanksOnlyWhenTheServiceTookItAndDislikeOpensADraft)
{
    select();
    ReaderPane pane(*state, *toasts);
    std::optional<TranscriptFeedbackDraft> draft;
    pane.setFeedbackDraftHandler([&](const TranscriptFeedbackDraft &given) { draft = given; });
    ReaderContentActions &actions = *pane.contentActions();

    server.once("POST", "/v1/rate", Reply::json(500, {{"message", "No"}}));
    actions.likeButton()->click();
    ASSERT_TRUE(server.waitForRequests(1));
    processEventsFor(100ms);
    EXPECT_FALSE(toasts->toast());

    server.once("POST", "/v1/rate", Reply::json(200, nlohmann::json::object()));
    actions.likeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return toasts->toast().has_value(); }));
    EXPECT_EQ(toasts->toast()->message, QStringLiteral("Thanks for the feedback."));
    const auto body = server.lastRequest().jsonBody();
    EXPECT_EQ(body.value("rate", ""), "like");
    EXPECT_EQ(body.value("type", ""), "utterances");
    EXPECT_FALSE(body.contains("feedback"));

    for (const auto &[type, title] : {std::pair{"action_items", "action items"}, std::pair{"follow_up", "follow up"}}) {
        actions.setTarget(targetOf(type, QStringLiteral("text")));
        actions.dislikeButton()->click();
        ASSERT_TRUE(draft);
        EXPECT_EQ(draft->title, QLatin1String(title));
        EXPECT_EQ(draft->type, QLatin1String(type));
        EXPECT_EQ(draft->transcriptUUID, QStringLiteral("t-1"));
    }
}

TEST_F(ReaderPaneTest, WithoutTheRightToRateOnlyCopyStaysEnabled)
{
    serveDetail({{"effective_permissions", {{"view", true}, {"edit", true}, {"rate", false}}}});
    select();
    ReaderPane pane(*state, *toasts);
    EXPECT_TRUE(pane.contentActions()->copyButton()->isEnabled());
    EXPECT_FALSE(pane.contentActions()->likeButton()->isEnabled());
    EXPECT_FALSE(pane.contentActions()->dislikeButton()->isEnabled());
}

TEST_F(ReaderPaneTest, ANewerToastReplacesTheShownOneAndEachLastsTwoSeconds)
{
    QList<QString> shown;
    QObject::connect(toasts.get(), &TranscriptToastPresenter::toastChanged, [&] {
        shown.append(toasts->toast() ? toasts->toast()->message : QStringLiteral("<none>"));
    });
    toasts->show(QStringLiteral("first"), TranscriptToast::Kind::Success);
    clock.advance(1s);
    processEventsFor(20ms);
    toasts->show(QStringLiteral("second"), TranscriptToast::Kind::Neutral);
    clock.advance(1s);
    processEventsFor(20ms);
    ASSERT_TRUE(toasts->toast());
    EXPECT_EQ(toasts->toast()->message, QStringLiteral("second"));
    clock.advance(999ms);
    processEventsFor(20ms);
    EXPECT_TRUE(toasts->toast());
    clock.advance(1ms);
    processEventsFor(20ms);
    EXPECT_FALSE(toasts->toast());
    EXPECT_EQ(shown, (QList<QString>{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("<none>")}));
}

TEST_F(ReaderPaneTest, TheToastViewShowsTheMessageWithAKindColouredCheckmark)
{
    QWidget overlay;
    TranscriptToastView view(*toasts, &overlay);
    overlay.show();
    EXPECT_FALSE(view.isVisible());
    toasts->show(QStringLiteral("Text copied."), TranscriptToast::Kind::Success);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.message(), QStringLiteral("Text copied."));
    const QColor success = view.symbolColor();
    toasts->show(QStringLiteral("Saved"), TranscriptToast::Kind::Neutral);
    EXPECT_NE(view.symbolColor(), success);
    EXPECT_EQ(view.symbolColor(), Theme::shared().color(palette::workspaceSecondaryTextColor));
    clock.advance(2s);
    processEventsFor(20ms);
    EXPECT_FALSE(view.isVisible());
}

} // namespace
