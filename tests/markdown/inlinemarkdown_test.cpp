#include "markdown/citationmarkers.h"
#include "markdown/inlinemarkdown.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace quendel;

namespace {

// Runs written as «text» followed by their intents (E emphasis, S strong, C code, X strikethrough)
// and "->address" for a link, separated by " | ".
QString describe(const AttributedText &text)
{
    QStringList parts;
    for (const InlineRun &run : text.runs()) {
        QString part = QStringLiteral("«%1»").arg(run.text);
        if (run.intents.testFlag(InlineIntent::Emphasized))
            part += u'E';
        if (run.intents.testFlag(InlineIntent::StronglyEmphasized))
            part += u'S';
        if (run.intents.testFlag(InlineIntent::Code))
            part += u'C';
        if (run.intents.testFlag(InlineIntent::Strikethrough))
            part += u'X';
        if (!run.link.isEmpty())
            part += QStringLiteral("->") + run.link;
        parts.append(part);
    }
    return parts.join(QStringLiteral(" | "));
}

struct Case {
    const char *markdown;
    const char *runs;
};

void expectRuns(const QList<Case> &cases, bool allowsLinks)
{
    for (const Case &c : cases) {
        const QString source = QString::fromUtf8(c.markdown);
        EXPECT_EQ(describe(markdown::inlineAttributedText(source, allowsLinks)).toStdString(), c.runs) << c.markdown;
    }
}

} // namespace

TEST(InlineMarkdown, RunsOfEachConstruct)
{
    expectRuns(
        {
            {"plain", "«plain»"},
            {"a **b** c", "«a » | «b»S | « c»"},
            {"__b__ and _i_", "«b»S | « and » | «i»E"},
            {"*i* then ***both***", "«i»E | « then » | «both»ES"},
            {"**bold *and it* more**", "«bold »S | «and it»ES | « more»S"},
            {"*a *b* c*", "«a b c»E"},
            {"**a *b** c*", "«a *b»S | « c*»"},
            {"run `c *not em*` on", "«run » | «c *not em*»C | « on»"},
            {"``a ` b``", "«a ` b»C"},
            {"` spaced `", "«spaced»C"},
            {"~~s~~ and ~t~", "«s»X | « and » | «t»X"},
            {"[site](https://example.com)", "«site»->https://example.com"},
            {"[**bold** link](http://a.test/x \"title\")", "«bold»S->http://a.test/x | « link»->http://a.test/x"},
            {"<https://a.test/p?q=1> and <me@mail.test>",
             "«https://a.test/p?q=1»->https://a.test/p?q=1 | « and » | «me@mail.test»->mailto:me@mail.test"},
            {"\\*not em\\* \\[1\\] a\\b", "«*not em* [1] a\\b»"},
            {"snake_case_name", "«snake_case_name»"},
            {"2 * 3 * 4", "«2 * 3 * 4»"},
            {"keep   spaces\nand\n\nbreaks  \nhere", "«keep   spaces\nand\n\nbreaks  \nhere»"},
            {"hard\\\nbreak", "«hard\nbreak»"},
        },
        true);
}

TEST(InlineMarkdown, RejectedMarkdownStaysLiteral)
{
    expectRuns(
        {
            {"**unclosed", "«**unclosed»"},
            {"`open code", "«`open code»"},
            {"[label](no closing", "«[label](no closing»"},
            {"[label] (https://a.test)", "«[label] (https://a.test)»"},
            {"[a](with space)", "«[a](with space)»"},
            {"** spaced**", "«** spaced**»"},
            {"<not a link>", "«<not a link>»"},
            {"****four****", "«****four****»"},
        },
        true);
}

TEST(InlineMarkdown, OnlyWebAndMailLinksSurvive)
{
    expectRuns(
        {
            {"[a](HTTPS://A.test)", "«a»->HTTPS://A.test"},
            {"[a](http://a.test)", "«a»->http://a.test"},
            {"[a](MAILTO:x@y.test)", "«a»->MAILTO:x@y.test"},
            {"[a](file:///etc/passwd)", "«a»"},
            {"[a](javascript:alert(1))", "«a»"},
            {"[a](quendel-citation://1)", "«a»"},
            {"[a](relative/path)", "«a»"},
            {"<ftp://a.test/f>", "«ftp://a.test/f»"},
        },
        true);
    expectRuns(
        {
            {"[a](https://a.test) <https://b.test> <m@m.test>", "«a https://b.test m@m.test»"},
        },
        false);
}

TEST(InlineMarkdown, MailLinksOpenWithoutParametersBeyondAddressSubjectAndBody)
{
    const QList<std::pair<const char *, const char *>> cases = {
        {"mailto:a@b.test?attach=/home/u/.ssh/id_rsa&subject=Hi&cc=c@d.test&bcc=e@f.test&body=Text",
         "mailto:a@b.test?subject=Hi&body=Text"},
        {"MAILTO:a@b.test?Attach=%2Fetc%2Fpasswd", "mailto:a@b.test"},
        {"mailto:?to=a@b.test&%61ttach=x&BCC=e@f.test", "mailto:?to=a@b.test"},
        {"mailto:a@b.test", "mailto:a@b.test"},
        // An encoded "?" in the recipients would start a query once the mail program decodes them.
        {"mailto:a@b.test%3Fattach=/etc/passwd", "mailto:a@b.test"},
        {"mailto:a@b.test%3fbcc=e@f.test?subject=Hi", "mailto:a@b.test?subject=Hi"},
        {"mailto:?to=a@b.test%3Fattach=x&subject=Why%3F", "mailto:?to=a@b.test&subject=Why%3F"},
        {"mailto:a@b.test#attach=x", "mailto:a@b.test"},
        {"mailto:a@b.test?subject=Hi#frag", "mailto:a@b.test?subject=Hi"},
        {"https://a.test/p?attach=kept&cc=kept", "https://a.test/p?attach=kept&cc=kept"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
    };
    for (const auto &[link, opened] : cases) {
        const auto address = markdown::openableLinkAddress(QString::fromUtf8(link));
        EXPECT_EQ(address ? address->toString(QUrl::FullyEncoded).toStdString() : std::string(), opened) << link;
    }
}

TEST(InlineMarkdown, HostileMarkerFloodsStayLiteralText)
{
    // Each of these took the old parser seconds to minutes; a linear one takes milliseconds.
    for (const QString &flood : {QStringLiteral("[").repeated(200'000), QStringLiteral("*a ").repeated(100'000),
                                 QStringLiteral("[a](").repeated(50'000), QStringLiteral("_a ").repeated(100'000)}) {
        const AttributedText result = markdown::inlineAttributedText(flood, true);
        EXPECT_EQ(result.plainText(), flood) << flood.left(8).toStdString();
        EXPECT_EQ(result.runs().size(), 1);
    }
    // 100,000 levels of emphasis, each closing the one opened last.
    const QString nested = QStringLiteral("*a ").repeated(100'000) + u'x' + QStringLiteral(" a*").repeated(100'000);
    const AttributedText result = markdown::inlineAttributedText(nested, true);
    ASSERT_EQ(result.runs().size(), 1);
    EXPECT_EQ(result.runs().first().text, QStringLiteral("a ").repeated(100'000) + u'x' + QStringLiteral(" a").repeated(100'000));
    EXPECT_EQ(result.runs().first().intents, InlineIntents(InlineIntent::Emphasized));
}

TEST(InlineMarkdown, FullMarkdownReadsBlocksAsPlainText)
{
    const QString plain = markdown::fullMarkdownAttributedText(QStringLiteral("# Title\n\n- **one**\n- two")).plainText();
    EXPECT_TRUE(plain.contains(QStringLiteral("Title"))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(u'#') || plain.contains(u'*')) << plain.toStdString();
}

TEST(InlineMarkdown, RandomTextNeverThrowsOrHangs)
{
    const QStringList fragments = {QStringLiteral("*"), QStringLiteral("_"), QStringLiteral("~"), QStringLiteral("`"),
                                QStringLiteral("["), QStringLiteral("]"), QStringLiteral("("), QStringLiteral(")"),
                                QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("\\"), QStringLiteral(" "),
                                QStringLiteral("\n"), QStringLiteral("a"), QStringLiteral("https:"), QStringLiteral("\""),
                                QStringLiteral("@"), QStringLiteral("👍")};
    QRandomGenerator random(27);
    for (int round = 0; round < 100; ++round) {
        QString text;
        const int length = int(random.bounded(10 * 1024));
        while (text.size() < length)
            text += fragments.at(random.bounded(fragments.size()));
        const AttributedText result = markdown::inlineAttributedText(text, true);
        // Markers may be consumed, but text is never invented.
        EXPECT_LE(result.length(), text.size());
    }
    // Deep nesting of matched markers stays on the stack's safe side.
    const QString nested = QStringLiteral("*_").repeated(2000) + u'x' + QStringLiteral("_*").repeated(2000);
    EXPECT_TRUE(markdown::inlineAttributedText(nested, true).plainText().contains(u'x'));
}

TEST(CitationMarkers, WhichMarkersBecomeCitationLinks)
{
    const QList<std::tuple<const char *, QList<int>, const char *>> cases = {
        {"See [1] and [2], also [1].", {1, 2},
         "«See » | «[1]»->quendel-citation://1 | « and » | «[2]»->quendel-citation://2 | «, also » | "
         "«[1]»->quendel-citation://1 | «.»"},
        {"[1, 2] and [3]", {1, 2}, "«[1, 2] and [3]»"},
        {"[ 1 ] [01] [1-3]", {1}, "«[ 1 ] [01] [1-3]»"},
        {"[12]", {1, 12}, "«[12]»->quendel-citation://12"},
        {"[12]", {1, 2}, "«[12]»"},
        {"[[1]]", {1}, "«[» | «[1]»->quendel-citation://1 | «]»"},
        {"`[1]` [1]", {1, 1}, "«[1]»C | « » | «[1]»->quendel-citation://1"},
        {"[see [1]](https://a.test)", {1}, "«see [1]»->https://a.test"},
        {"[1](quendel-citation://1)", {1}, "«1»"},
        {"**[2]**", {2}, "«[2]»S->quendel-citation://2"},
        {"\\[3\\]", {3}, "«[3]»->quendel-citation://3"},
        {"[1]", {}, "«[1]»"},
    };
    for (const auto &[source, numbers, runs] : cases)
        EXPECT_EQ(describe(linkCitationMarkers(QString::fromUtf8(source), numbers)).toStdString(), runs) << source;
}
