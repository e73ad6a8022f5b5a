#include "markdown/citationtextview.h"
#include "markdown/markdowntableview.h"
#include "markdown/transcriptmarkdownview.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace quendel;

namespace {

const QFont &fontOfFirstRun(const AskCitationTextView *run)
{
    static QFont font;
    font = run->textLayout().content().formats.value(0).format.font();
    return font;
}

struct ShownView {
    TranscriptMarkdownView view;
    ShownView(const QString &text, qreal width, qreal fontSize = 17, std::optional<QList<int>> numbers = std::nullopt)
        : view(text, std::move(numbers), true, fontSize, 0)
    {
        view.resize(int(width), 600);
        view.show();
        view.updateAvailableWidth(width);
    }
    QScrollArea *scrollerOfBlock(int index) const
    {
        QWidget *block = view.blockWidgets().at(index);
        auto *area = qobject_cast<QScrollArea *>(block);
        return area ? area : block->findChild<QScrollArea *>();
    }
};

} // namespace

TEST(TranscriptMarkdownView, LevelFourHeadingIsSemiboldAtOnePointZeroEightWithSpaceAbove)
{
    ShownView shown(QStringLiteral("#### Four\n\nbody"), 500, 25);
    auto *run = shown.view.blockWidgets().at(0)->findChild<AskCitationTextView *>();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(fontOfFirstRun(run).pixelSize(), 27); // 25 × 1.08
    EXPECT_EQ(fontOfFirstRun(run).weight(), QFont::DemiBold);
    EXPECT_EQ(run->y(), 6);
    auto *body = qobject_cast<AskCitationTextView *>(shown.view.blockWidgets().at(1));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(fontOfFirstRun(body).pixelSize(), 25);
    EXPECT_EQ(body->y() - shown.view.blockWidgets().at(0)->geometry().bottom() - 1, 14);
}

TEST(TranscriptMarkdownView, TableColumnsFollowTheAvailableWidth)
{
    const QString text = QStringLiteral("| a | bb | c |\n|---|---|---|\n| 1 | four | sixteen letters! | extra |\n| 2 |");
    ShownView narrow(text, 320);
    auto *table = narrow.scrollerOfBlock(0)->findChild<MarkdownTableView *>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columnWidths(), (QList<qreal>{140, 140, 140}));
    EXPECT_GT(narrow.scrollerOfBlock(0)->horizontalScrollBar()->maximum(), 0); // 420 px in 320: it scrolls
    // Extra cells are cut, missing ones empty.
    ASSERT_EQ(table->cells().size(), 3);
    EXPECT_EQ(table->cells().at(1).size(), 3);
    EXPECT_TRUE(table->cells().at(2).at(2)->plainText().isEmpty());

    narrow.view.resize(700, 600);
    narrow.view.updateAvailableWidth(700);
    EXPECT_EQ(table->columnWidths(), (QList<qreal>{180, 220, 300}));
    EXPECT_EQ(table->cells().at(1).at(1)->x(), 180 + 14);

    ShownView large(text, 320, 34);
    EXPECT_EQ(large.scrollerOfBlock(0)->findChild<MarkdownTableView *>()->columnWidths(), (QList<qreal>{280, 280, 280}));
}

TEST(TranscriptMarkdownView, OnlyTheFirstThirdAndFurtherOddBodyRowsAreTinted)
{
    ShownView shown(QStringLiteral("| h |\n|---|\n| 1 |\n| 2 |\n| 3 |"), 400);
    auto *table = shown.scrollerOfBlock(0)->findChild<MarkdownTableView *>();
    const QImage image = table->grab().toImage();
    const QList<qreal> edges = table->rowEdges();
    ASSERT_EQ(edges.size(), 5);
    // Sample each row at its left inset, away from glyphs and the rounded corners.
    const auto rowColour = [&](int row) { return image.pixelColor(100, int((edges.at(row) + edges.at(row + 1)) / 2)); };
    EXPECT_NE(rowColour(1), rowColour(2));
    EXPECT_EQ(rowColour(1), rowColour(3));
    EXPECT_NE(rowColour(0), rowColour(1)); // the header's stronger tint
}

TEST(TranscriptMarkdownView, CodeBlocksShowTheirLanguageAndScrollLongLines)
{
    ShownView shown(QStringLiteral("```\n") + QStringLiteral("long_line_").repeated(40) + QStringLiteral("\n```\n\n```json\n{}\n```"), 400);
    EXPECT_EQ(shown.view.blockWidgets().at(0)->findChild<QLabel *>(QStringLiteral("codeLanguage")), nullptr);
    EXPECT_GT(shown.scrollerOfBlock(0)->horizontalScrollBar()->maximum(), 0);
    auto *caption = shown.view.blockWidgets().at(1)->findChild<QLabel *>(QStringLiteral("codeLanguage"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("json"));
}

TEST(TranscriptMarkdownView, AvailableWidthStartsAt320AndNeverFallsBelowOne)
{
    TranscriptMarkdownView view(QStringLiteral("text"), std::nullopt, true, 17, 0);
    EXPECT_EQ(view.availableWidth(), 320);
    view.updateAvailableWidth(0);
    EXPECT_EQ(view.availableWidth(), 1);
}

TEST(TranscriptMarkdownView, CitationNumbersTurnMarkersIntoPillsInEveryTextRun)
{
    ShownView shown(QStringLiteral("# Head [1]\n\n- item [2]\n\n> quoted [1]\n\n| c |\n|---|\n| cell [2] |\n\n```\ncode [1]\n```"),
                    500, 17, QList<int>{1, 2});
    int pills = 0;
    for (const AskCitationTextView *run : shown.view.findChildren<AskCitationTextView *>())
        pills += int(run->textLayout().content().pills.size());
    EXPECT_EQ(pills, 4);
    // The code block keeps its marker as written.
    auto *code = shown.view.blockWidgets().at(4)->findChild<QLabel *>();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), QStringLiteral("code [1]"));
}

TEST(TranscriptMarkdownView, LinksInNestedQuotesOpenThroughTheViewsHandler)
{
    TranscriptMarkdownView view(QStringLiteral("> [site](https://a.test)"), std::nullopt, true, 17, 0);
    QStringList opened;
    view.setOpenLink([&](const QString &link) { opened.append(link); });
    view.resize(400, 200);
    view.show();
    QApplication::processEvents();
    auto *run = view.findChild<TranscriptMarkdownView *>()->findChild<AskCitationTextView *>();
    ASSERT_NE(run, nullptr);
    ASSERT_GT(run->height(), 10);
    const QPointF point(4, 8);
    ASSERT_EQ(run->textLayout().linkAt(point), QStringLiteral("https://a.test"));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, run->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(run, &event);
    }
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://a.test")});
}
