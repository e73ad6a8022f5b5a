// The cited source's pages: joining, paging, failures and overtaken replies.

#include "ask/screen/asksourcemodel.h"
#include "testsupport.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QMap>
#include <gtest/gtest.h>
#include <stdexcept>

namespace quendel {
namespace {

using ask::AskSourceResponse;

/// Pages by offset, each answered a moment later (never from inside the call); an offset with no
/// page fails. `hold` keeps the next answer back until `release`.
class ScriptedPages : public QObject {
    Q_OBJECT
public:
    QMap<qint64, AskSourceResponse> pages;
    QList<qint64> asked;
    bool hold = false;

    AskSourceModel::PageLoader loader()
    {
        return [this](qint64 offset) -> QCoro::Task<AskSourceResponse> {
            asked << offset;
            QPointer<ScriptedPages> self(this);
            if (hold)
                co_await qCoro(this, &ScriptedPages::released);
            else
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            if (!self || !pages.contains(offset))
                throw std::runtime_error("The source is not available.");
            co_return pages.value(offset);
        };
    }
    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

AskSourceResponse page(QStringList texts, std::optional<qint64> next)
{
    AskSourceResponse response;
    response.title = QStringLiteral("Weekly sync");
    for (const QString &text : texts)
        response.items.append({text});
    response.nextOffset = next;
    response.audioUrl = QUrl(QStringLiteral("https://audio.example.invalid/a.ogg"));
    return response;
}

class AskSourceModelTest : public ::testing::Test {
protected:
    ScriptedPages pages;
    AskSourceModel model{pages.loader()};
};

TEST_F(AskSourceModelTest, PagesJoinWithABlankLineAndPagingEndsWhenTheServiceSaysSo)
{
    pages.pages = {{0, page({QStringLiteral("One"), QStringLiteral("Two")}, 2)}, {2, page({}, 4)},
                   {4, page({QStringLiteral("Three")}, std::nullopt)}};
    test::await(model.loadNextPage());
    EXPECT_TRUE(model.isAuthorized());
    EXPECT_EQ(model.next(), 2);
    test::await(model.loadNextPage());
    EXPECT_EQ(model.text(), QStringLiteral("One\n\nTwo")) << "an empty page adds no separator";
    test::await(model.loadNextPage());
    EXPECT_EQ(model.text(), QStringLiteral("One\n\nTwo\n\nThree"));
    EXPECT_FALSE(model.next());
    EXPECT_EQ(model.title(), QStringLiteral("Weekly sync"));
    EXPECT_TRUE(model.audioURL());
    test::await(model.loadNextPage());
    EXPECT_EQ(pages.asked, (QList<qint64>{0, 2, 4})) << "no request once paging ended";
}

TEST_F(AskSourceModelTest, AFailureDiscardsThePagesAndTheNextLoadStartsOver)
{
    pages.pages = {{0, page({QStringLiteral("One")}, 5)}};
    test::await(model.loadNextPage());
    test::await(model.loadNextPage());
    EXPECT_EQ(model.error(), QStringLiteral("The source is not available."));
    EXPECT_TRUE(model.text().isEmpty());
    EXPECT_FALSE(model.isAuthorized());
    EXPECT_FALSE(model.audioURL());
    EXPECT_EQ(model.title(), QStringLiteral("Weekly sync")) << "the title stays";
    test::await(model.loadNextPage());
    EXPECT_EQ(pages.asked, (QList<qint64>{0, 5, 0}));
    EXPECT_FALSE(model.error());
}

TEST_F(AskSourceModelTest, OverlappingResetAndCancelledLoadsChangeNothing)
{
    pages.pages = {{0, page({QStringLiteral("One")}, 3)}};
    pages.hold = true;
    auto first = model.loadNextPage();
    EXPECT_TRUE(model.isLoading());
    test::await(model.loadNextPage());
    EXPECT_EQ(pages.asked.size(), 1) << "a second load waits for the first";

    model.reset();
    pages.release();
    test::await(std::move(first));
    EXPECT_TRUE(model.text().isEmpty()) << "a reply overtaken by a reset is dropped";
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.next(), 0);

    ScopedCancellation sheet;
    auto cancelled = model.loadNextPage(sheet.token());
    sheet.token().cancel();
    pages.release();
    test::await(std::move(cancelled));
    EXPECT_TRUE(model.text().isEmpty()) << "a reply for a cancelled sheet is dropped";
    EXPECT_FALSE(model.isLoading());
}

} // namespace
} // namespace quendel

#include "asksourcemodel_test.moc"
