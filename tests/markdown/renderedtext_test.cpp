#include "markdown/citationmarkers.h"
#include "markdown/renderedtext.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

TextStyle style(int pixelSize)
{
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPixelSize(pixelSize);
    return {body, QColor(0x3366ff)};
}

QTextCharFormat formatAt(const RenderedText &rendered, qsizetype position)
{
    for (const auto &range : rendered.formats) {
        if (position >= range.start && position < range.start + range.length)
            return range.format;
    }
    return {};
}

} // namespace

TEST(RenderedText, CitationLinksBecomePillsWithoutBrackets)
{
    const RenderedText rendered = renderAttributedText(
        linkCitationMarkers(QStringLiteral("See [1] and [12], also [1]."), {1, 12}), style(15));
    EXPECT_EQ(rendered.text, QStringLiteral("See ") + pillText(QStringLiteral("1")) + QStringLiteral(" and ")
                                 + pillText(QStringLiteral("12")) + QStringLiteral(", also ")
                                 + pillText(QStringLiteral("1")) + u'.');
    EXPECT_FALSE(rendered.text.contains(u'['));
    ASSERT_EQ(rendered.pills.size(), 3);
    EXPECT_EQ(rendered.pills.at(1).number, QStringLiteral("12"));
    // The pill covers the two no-break spaces on each side and the number; the thin spaces and the
    // zero-width space around it do not belong to it.
    const CitationPill pill = rendered.pills.at(1);
    EXPECT_EQ(pill.length, 2 + 4);
    EXPECT_EQ(rendered.text.mid(pill.start, pill.length), QStringLiteral("\u00A0\u00A012\u00A0\u00A0"));
    EXPECT_EQ(rendered.linkAt(pill.start + 2), QStringLiteral("quendel-citation://12"));
    EXPECT_TRUE(rendered.linkAt(pill.start - 1).isEmpty());
    EXPECT_EQ(rendered.pillAt(pill.start + pill.length - 1), 1);
    EXPECT_EQ(rendered.pillAt(pill.start + pill.length), -1);
}

TEST(RenderedText, FontsFollowIntentsButNotIntoPills)
{
    const RenderedText rendered = renderAttributedText(
        linkCitationMarkers(QStringLiteral("**[2]** `code` *it* ~~gone~~ [site](https://a.test)"), {2}), style(30));
    ASSERT_EQ(rendered.pills.size(), 1);
    const QFont pill = formatAt(rendered, rendered.pills.at(0).start).font();
    EXPECT_EQ(pill.pixelSize(), 10);
    EXPECT_EQ(pill.weight(), QFont::Medium);
    EXPECT_EQ(formatAt(rendered, rendered.pills.at(0).start).foreground().color().alpha(), 0);

    const auto fontOf = [&](const QString &word) { return formatAt(rendered, rendered.text.indexOf(word)).font(); };
    EXPECT_EQ(fontOf(QStringLiteral("code")).pixelSize(), 28);
    EXPECT_EQ(fontOf(QStringLiteral("code")).weight(), QFont::Normal);
    EXPECT_TRUE(fontOf(QStringLiteral("it")).italic());
    EXPECT_TRUE(fontOf(QStringLiteral("gone")).strikeOut());
    EXPECT_EQ(formatAt(rendered, rendered.text.indexOf(QStringLiteral("site"))).foreground().color(), QColor(0x3366ff));
    EXPECT_EQ(rendered.linkAt(rendered.text.indexOf(QStringLiteral("site"))), QStringLiteral("https://a.test"));
}

TEST(RenderedText, InlineCodeAtFifteenIsSetAtFourteen)
{
    const RenderedText rendered = renderAttributedText(linkCitationMarkers(QStringLiteral("a `b`"), {}), style(15));
    EXPECT_EQ(formatAt(rendered, 2).font().pixelSize(), 14);
    EXPECT_TRUE(rendered.pills.isEmpty());
}

TEST(RenderedText, CitationLinksThatAreNotMarkersStayOrdinaryLinks)
{
    AttributedText text;
    text.append({QStringLiteral("source 3"), {}, QStringLiteral("quendel-citation://3")});
    text.append({QStringLiteral(" [x]"), {}, QStringLiteral("quendel-citation://x")});
    const RenderedText rendered = renderAttributedText(text, style(15));
    EXPECT_TRUE(rendered.pills.isEmpty());
    EXPECT_EQ(rendered.text, QStringLiteral("source 3 [x]"));
    EXPECT_EQ(rendered.linkAt(0), QStringLiteral("quendel-citation://3"));
}
