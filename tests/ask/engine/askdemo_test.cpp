// The stand-in's Ask demo as `scripts/run` shows it: Ask available over the demo library, two past
// conversations, and a question answered through progress, snapshot and delta events with two
// citations of demo transcripts.

#include "askfixture.h"

#include "standin/askroutes.h"
#include "standinsignin.h"

#include <QSignalSpy>

using namespace quendel;
using namespace quendel::ask;
using namespace quendel::test;

namespace {

class AskDemoTest : public AskTest {
protected:
    void SetUp() override
    {
        standin::installAskRoutes(server);
        tokens.issuedToken = signInAtStandin(server);
    }
};

TEST_F(AskDemoTest, AQuestionIsAnsweredWithProgressTextAndTwoCitations)
{
    await(model->bootstrap());
    EXPECT_TRUE(model->available());
    EXPECT_GT(model->options().size(), 5);
    EXPECT_EQ(model->history().size(), 2);

    QStringList progress;
    QObject::connect(model.get(), &AskQuendelModel::progressChanged, [&] {
        if (model->progress())
            progress.append(*model->progress());
    });
    await(model->send(QStringLiteral("What did customers say about onboarding?")));
    EXPECT_EQ(model->history().size(), 3);
    ASSERT_TRUE(waitUntil([&] { return model->run() && !model->run()->isActive(); }, std::chrono::seconds(15)));

    const AskMessage answer = model->messages().last();
    EXPECT_EQ(answer.status, QStringLiteral("complete"));
    EXPECT_TRUE(answer.text.contains(QLatin1String("[1]")) && answer.text.contains(QLatin1String("[2]")));
    ASSERT_TRUE(answer.citations);
    ASSERT_EQ(answer.citations->size(), 2);
    EXPECT_TRUE(answer.citations->at(0).transcriptUuid.startsWith(QLatin1String("demo-transcript-")));
    EXPECT_EQ(progress.last(), QStringLiteral("Analyzed 3 of 3 recordings"));
    EXPECT_FALSE(model->progress());

    // A past conversation opens, and its sources are served in pages.
    await(model->openConversation(QStringLiteral("demo-conversation-1")));
    ASSERT_EQ(model->messages().size(), 2);
    const AskCitation cited = model->messages().last().citations->first();
    const AskSourceResponse page = await(model->api().sourcePage(cited.transcriptUuid, cited.workspaceUuid, 0));
    EXPECT_FALSE(page.items.isEmpty());
    EXPECT_TRUE(page.nextOffset);
    EXPECT_TRUE(page.audioUrl);
}

} // namespace
