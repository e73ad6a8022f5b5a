#include "markdown/citationmarkers.h"
#include "markdown/inlinemarkdown.h"
#include "markdown/markdownblock.h"

#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>
#include <vector>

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

/// Citation markers linked one marker at a time, each checked against the text as the markers before
/// it left it: the rule as first written, which the one-pass linking must reproduce.
AttributedText linkedMarkerByMarker(const QString &markdown, const QList<int> &citationNumbers)
{
    struct Attributes {
        InlineIntents intents;
        QString link;
    };
    const AttributedText rendered = markdown::inlineAttributedText(markdown, true);
    const QString plain = rendered.plainText();
    std::vector<Attributes> characters;
    for (const InlineRun &run : rendered.runs())
        characters.insert(characters.end(), size_t(run.text.size()), Attributes{run.intents, run.link});
    for (const int number : QSet<int>(citationNumbers.begin(), citationNumbers.end())) {
        const QString marker = u'[' + QString::number(number) + u']';
        for (qsizetype at = plain.indexOf(marker); at >= 0; at = plain.indexOf(marker, at + marker.size())) {
            const auto first = characters.begin() + at;
            const auto last = first + marker.size();
            if (std::any_of(first, last, [](const Attributes &a) { return a.intents.testFlag(InlineIntent::Code) || !a.link.isEmpty(); }))
                continue;
            for (auto it = first; it != last; ++it)
                it->link = citationLink(number);
        }
    }
    AttributedText linked;
    for (qsizetype i = 0; i < plain.size(); ++i)
        linked.append({plain.at(i), characters.at(size_t(i)).intents, characters.at(size_t(i)).link});
    return linked;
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

TEST(InlineMarkdown, AutolinksTakeASchemeOfTwoTo32OrAnAddressWithWholeLabels)
{
    const QString label63 = QString(63, u'a');
    const std::string longLabel = "<me@" + label63.toStdString() + ".test>";
    const std::string tooLongLabel = "<me@" + label63.toStdString() + "a.test>";
    const std::string longScheme = QStringLiteral("<%1:x>").arg(QString(32, u's')).toStdString();
    const std::string tooLongScheme = QStringLiteral("<%1:x>").arg(QString(33, u's')).toStdString();
    expectRuns(
        {
            // Other schemes than the web's and mail's lose the link, but the brackets show they were read.
            {"<ab:>", "«ab:»"},
            {"<a:b>", "«<a:b>»"},
            {"<1a:b>", "«<1a:b>»"},
            {"<x-y.z+w:p>", "«x-y.z+w:p»"},
            {"<http://a b>", "«<http://a b>»"},
            {"<http://a<http://b>", "«<http://a» | «http://b»->http://b"},
            {"<http://a\tb>", "«<http://a\tb>»"},
            {"<me@a-b.c1>", "«me@a-b.c1»->mailto:me@a-b.c1"},
            {"<me@-a.test>", "«<me@-a.test>»"},
            {"<me@a-.test>", "«<me@a-.test>»"},
            {"<me@a..test>", "«<me@a..test>»"},
            {"<me@a.test.>", "«<me@a.test.>»"},
            {"<@a.test>", "«<@a.test>»"},
            {"<<<me@a.test>", "«<<» | «me@a.test»->mailto:me@a.test"},
            {longLabel.c_str(), ("«" + longLabel.substr(1, longLabel.size() - 2) + "»->mailto:"
                                 + longLabel.substr(1, longLabel.size() - 2)).c_str()},
            {tooLongLabel.c_str(), ("«" + tooLongLabel + "»").c_str()},
            {longScheme.c_str(), ("«" + longScheme.substr(1, longScheme.size() - 2) + "»").c_str()},
            {tooLongScheme.c_str(), ("«" + tooLongScheme + "»").c_str()},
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
    const QList<std::pair<const char *, const char *>> cases = {
        // Inline HTML is text like any other, and what follows it is kept.
        {"Before <b>bold</b> and <span title=\"x\">after</span> the tags [1].",
         "Before <b>bold</b> and <span title=\"x\">after</span> the tags [1]."},
        {"1. first\n2) *second*\n\n> quoted `code`\n> > deeper", "1. first\n2) second\nquoted code\ndeeper"},
        {"| a | **b** |\n|---|---|\n| 1 | 2 |\n\n---\n\n```\nkept **as** written\n```",
         "a\tb\n1\t2\nkept **as** written"},
    };
    for (const auto &[source, expected] : cases)
        EXPECT_EQ(markdown::fullMarkdownAttributedText(QString::fromUtf8(source)).plainText().toStdString(), expected) << source;
}

TEST(InlineMarkdown, FullMarkdownReadsQuotesDeeperThanTheViewsDrawAsWritten)
{
    // Read level by level, never one call per level: a hundred thousand levels end like eight do.
    for (const qsizetype depth : {20'000, 100'000}) {
        const QString plain = markdown::fullMarkdownAttributedText(QString(depth, u'>') + u'x').plainText();
        EXPECT_EQ(plain, QString(depth - markdown::deepestQuote, u'>') + u'x') << depth;
    }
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

TEST(CitationMarkers, OnePassLinksWhatLinkingMarkerByMarkerDid)
{
    const QList<std::pair<const char *, QList<int>>> cases = {
        {"See [1] and [2], also [1].", {1, 2}},
        {"[1][1][2][1]", {1, 2}},
        {"[[1]] [[[2]]] [1]]", {1, 2}},
        {"a[1]b[12]c[123]d[1234]", {1, 12, 123}},
        {"**[**1] [*1*] *[1]* [1]", {1}},
        {"`[`1] [1]`x` [1](https://a.test) [x [1]](https://b.test) <https://c.test/[1]>", {1}},
        {"~~[2]~~ _[3]_ [-1] [2147483647] [-2147483648] [99999999999]", {2, 3, -1, 2147483647, -2147483648}},
        {"\\[1\\] [1\n] [\n1] é[1]ü", {1}},
        {"[1] [2] [3]", {3, 3, 1}},
        {"[1", {1}},
        {"", {1}},
    };
    for (const auto &[source, numbers] : cases) {
        const QString markdown = QString::fromUtf8(source);
        EXPECT_EQ(describe(linkCitationMarkers(markdown, numbers)).toStdString(),
                  describe(linkedMarkerByMarker(markdown, numbers)).toStdString())
            << source;
    }
    // And on random text made of the pieces that matter to markers.
    const QStringList fragments = {QStringLiteral("["), QStringLiteral("]"), QStringLiteral("1"), QStringLiteral("12"),
                                   QStringLiteral("`"), QStringLiteral("*"), QStringLiteral("_"), QStringLiteral(" "),
                                   QStringLiteral("(https://a.test)"), QStringLiteral("a"), QStringLiteral("\\")};
    QRandomGenerator random(63);
    for (int round = 0; round < 300; ++round) {
        QString markdown;
        for (int piece = 0; piece < 40; ++piece)
            markdown += fragments.at(random.bounded(int(fragments.size())));
        EXPECT_EQ(describe(linkCitationMarkers(markdown, {1, 12})).toStdString(),
                  describe(linkedMarkerByMarker(markdown, {1, 12})).toStdString())
            << markdown.toStdString();
    }
}
