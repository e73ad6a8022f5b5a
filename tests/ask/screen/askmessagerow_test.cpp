// An Ask message row in each state, its links and its copy feedback.

#include "ask/screen/askmessagerow.h"
#include "markdown/askstreamingtext.h"
#include "markdown/transcriptmarkdownview.h"
#include "testsupport.h"
#include "ui/uitestsupport.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using ask::AskCitation;
using ask::AskMessage;

AskCitation citation(qint64 number)
{
    AskCitation cited;
    cited.number = number;
    cited.transcriptUuid = QStringLiteral("t-%1").arg(number);
    cited.title = QStringLiteral("Source %1").arg(number);
    cited.startMs = 187'000;
    cited.createdAt = 1'765'000'000;
    return cited;
}

AskMessage answer(const QString &text, const QString &status, std::optional<QList<AskCitation>> citations = std::nullopt)
{
    return {QStringLiteral("m-1"), QStringLiteral("assistant"), text, status, std::move(citations)};
}

class AskMessageRowTest : public test::ThemeTest {
protected:
    std::unique_ptr<AskMessageRow> row(const AskMessage &message, bool active = false)
    {
        return std::make_unique<AskMessageRow>(message, active, QStringLiteral("Searching 3 recordings"),
                                               [this](const AskCitation &cited) { opened << cited.number; });
    }
    QList<qint64> opened;
};

TEST_F(AskMessageRowTest, EachStateShowsItsStatusLineAndCopyButton)
{
    struct Case {
        const char *name;
        AskMessage message;
        bool active;
        bool thinking;
        QString status;
        bool copy;
    };
    const Case cases[] = {
        {"active, no text yet", answer({}, QStringLiteral("running")), true, true, {}, false},
        {"active with text", answer(QStringLiteral("Partly"), QStringLiteral("running")), true, false, {}, false},
        {"cancelled", answer(QStringLiteral("Half an answer"), QStringLiteral("cancelled")), false, false,
         QStringLiteral("Response stopped"), true},
        {"failed, no text", answer({}, QStringLiteral("failed")), false, false,
         QStringLiteral("Couldn\u2019t complete the response"), false},
        {"failed with the refusal text", answer(QStringLiteral("I can't help with that."), QStringLiteral("failed")),
         false, false, {}, true},
        {"complete", answer(QStringLiteral("Done [1]"), QStringLiteral("complete")), false, false, {}, true},
        {"completed", answer(QStringLiteral("Done [1]"), QStringLiteral("completed")), false, false, {}, true},
        {"unavailable", answer(QStringLiteral("Old text"), QStringLiteral("unavailable"), QList{citation(1)}), false,
         false, {}, false},
    };
    for (const Case &c : cases) {
        const auto shown = row(c.message, c.active);
        EXPECT_EQ(shown->showsThinking(), c.thinking) << c.name;
        EXPECT_EQ(shown->statusText(), c.status) << c.name;
        EXPECT_EQ(shown->showsCopyButton(), c.copy) << c.name;
    }
    EXPECT_FALSE(row(answer(QStringLiteral("x"), QStringLiteral("unavailable"), QList{citation(1)}))->showsSources());
    EXPECT_TRUE(row(answer({}, QStringLiteral("running"), QList{citation(1)}), true)->showsSources());
    EXPECT_FALSE(row(answer(QStringLiteral("x"), QStringLiteral("complete"), QList<AskCitation>{}))->showsSources());
}

TEST_F(AskMessageRowTest, CitationLinksOpenTheirSourceAndOtherLinksAreLeftToTheDesktop)
{
    const auto shown = row(answer(QStringLiteral("See [2]."), QStringLiteral("complete"), QList{citation(1), citation(2)}));
    for (const char *link : {"quendel-citation://2", "quendel-citation://+2", "quendel-citation://x",
                             "quendel-citation://", "quendel-citation://9", "file:///etc/passwd"})
        shown->openLink(QString::fromUtf8(link));
    EXPECT_EQ(opened, (QList<qint64>{2, 2}));

    shown->sourcesToggle()->click();
    const auto cards = shown->findChildren<QToolButton *>();
    for (QToolButton *card : cards)
        if (card->accessibleName() == QStringLiteral("Source 1"))
            card->click();
    EXPECT_EQ(opened.last(), 1);
}

TEST_F(AskMessageRowTest, CitationsThatArriveWhileTheAnswerStreamsTurnItsMarkersIntoPills)
{
    const auto shown = row(answer(QStringLiteral("Checklists [1]"), QStringLiteral("running")), true);
    shown->resize(600, 300);
    shown->show();
    shown->update(answer(QStringLiteral("Checklists [1] and prices [2]."), QStringLiteral("complete"),
                         QList{citation(1), citation(2)}),
                  false, std::nullopt);
    TranscriptMarkdownView *text = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        text = shown->findChild<TranscriptMarkdownView *>();
        return text && text->pillCount() == 2;
    })) << "both markers are pills";
    EXPECT_EQ(shown->findChildren<AskStreamingText *>().size(), 1);
    shown->openLink(QStringLiteral("quendel-citation://2"));
    EXPECT_EQ(opened, (QList<qint64>{2}));
}

TEST_F(AskMessageRowTest, CopyPutsTheTextAsWrittenAndTheFeedbackLastsTwoSecondsFromTheFirstCopy)
{
    const QString text = QStringLiteral("Ship on **Friday** [1].");
    const auto shown = row(answer(text, QStringLiteral("complete"), QList{citation(1)}));
    shown->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    EXPECT_TRUE(shown->isCopied());
    EXPECT_EQ(shown->copyButton()->toolTip(), QStringLiteral("Copied"));
    test::processEventsFor(std::chrono::milliseconds(1200));
    shown->copyButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !shown->isCopied(); }, std::chrono::milliseconds(1500)))
        << "a second copy does not extend the feedback";
    EXPECT_EQ(shown->copyButton()->toolTip(), QStringLiteral("Copy response"));
}

TEST_F(AskMessageRowTest, AQuestionShowsItsTextAsTyped)
{
    const AskMessage question{QStringLiteral("q-1"), QStringLiteral("user"), QStringLiteral("What did *we* decide?"),
                              QStringLiteral("complete"), std::nullopt};
    const auto shown = row(question);
    EXPECT_FALSE(shown->showsCopyButton());
    EXPECT_FALSE(shown->answerText());
    const auto labels = shown->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("What did *we* decide?"));
}

} // namespace
} // namespace quendel
