#include "markdown/inlinemarkdown.h"

#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

namespace quendel::markdown {
namespace {

// Deeper nesting than this is left literal, so hostile input cannot exhaust the stack.
constexpr int maximumNesting = 32;

bool isAsciiPunctuation(QChar c)
{
    return c.unicode() < 128 && QStringView(u"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~").contains(c);
}

qsizetype runLength(QStringView text, qsizetype from, QChar c)
{
    qsizetype end = from;
    while (end < text.size() && text.at(end) == c)
        ++end;
    return end - from;
}

// The start of the closing backquote run of exactly `length` after `from`, or -1.
qsizetype findClosingBackquotes(QStringView text, qsizetype from, qsizetype length)
{
    qsizetype j = from;
    while (j < text.size()) {
        if (text.at(j) != u'`') {
            ++j;
            continue;
        }
        const qsizetype run = runLength(text, j, u'`');
        if (run == length)
            return j;
        j += run;
    }
    return -1;
}

QString unescape(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\\' && i + 1 < text.size() && isAsciiPunctuation(text.at(i + 1)))
            ++i;
        out += text.at(i);
    }
    return out;
}

const QRegularExpression &uriAutolinkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\G<([A-Za-z][A-Za-z0-9+.\-]{1,31}:[^\s<>]*)>)"));
    return pattern;
}

const QRegularExpression &emailAutolinkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(\G<([A-Za-z0-9.!#$%&'*+/=?^_`{|}~\-]+@[A-Za-z0-9](?:[A-Za-z0-9\-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9\-]{0,61}[A-Za-z0-9])?)*)>)"));
    return pattern;
}

struct LinkSyntax {
    qsizetype labelEnd = -1; // index of the closing bracket
    qsizetype end = -1;      // index after the closing parenthesis
    QString destination;
};

class InlineParser {
public:
    explicit InlineParser(const QString &text) : m_text(text) {}

    AttributedText parse()
    {
        parseRange(0, m_text.size(), {}, {}, 0);
        flush();
        return m_result;
    }

private:
    void parseRange(qsizetype from, qsizetype to, InlineIntents intents, const QString &link, int nesting)
    {
        const QStringView text = QStringView(m_text).first(to);
        qsizetype i = from;
        while (i < to) {
            const QChar c = text.at(i);
            if (c == u'\\' && i + 1 < to && (isAsciiPunctuation(text.at(i + 1)) || text.at(i + 1) == u'\n')) {
                // An escaped line break is a hard break; the break itself is kept either way.
                appendText(QString(text.at(i + 1)), intents, link);
                i += 2;
            } else if (c == u'`') {
                i = parseCodeSpan(text, i, intents, link);
            } else if (c == u'<' && link.isEmpty()) {
                i = parseAutolink(text, i, intents);
            } else if (c == u'[' && link.isEmpty() && nesting < maximumNesting) {
                const LinkSyntax syntax = linkAt(text, i);
                if (syntax.end < 0) {
                    appendText(QStringLiteral("["), intents, link);
                    ++i;
                } else {
                    // An address that cannot be read still shows its text, unlinked.
                    const bool readable = QUrl(syntax.destination, QUrl::TolerantMode).isValid();
                    parseRange(i + 1, syntax.labelEnd, intents, readable ? syntax.destination : QString(), nesting + 1);
                    i = syntax.end;
                }
            } else if ((c == u'*' || c == u'_' || c == u'~') && nesting < maximumNesting) {
                i = parseDelimited(text, i, intents, link, nesting);
            } else {
                appendText(QString(c), intents, link);
                ++i;
            }
        }
    }

    qsizetype parseCodeSpan(QStringView text, qsizetype i, InlineIntents intents, const QString &link)
    {
        const qsizetype length = runLength(text, i, u'`');
        const qsizetype closing = findClosingBackquotes(text, i + length, length);
        if (closing < 0) {
            appendText(text.mid(i, length).toString(), intents, link);
            return i + length;
        }
        QStringView content = text.mid(i + length, closing - i - length);
        if (content.size() >= 2 && content.front() == u' ' && content.back() == u' ' && !content.trimmed().isEmpty())
            content = content.mid(1, content.size() - 2);
        appendText(content.toString(), intents | InlineIntent::Code, link);
        return closing + length;
    }

    qsizetype parseAutolink(QStringView text, qsizetype i, InlineIntents intents)
    {
        for (const QRegularExpression *pattern : {&uriAutolinkPattern(), &emailAutolinkPattern()}) {
            const auto match = pattern->match(text, i);
            if (!match.hasMatch())
                continue;
            const QString address = match.captured(1);
            const bool isEmail = pattern == &emailAutolinkPattern();
            appendText(address, intents, isEmail ? QStringLiteral("mailto:") + address : address);
            return i + match.capturedLength();
        }
        appendText(QStringLiteral("<"), intents, {});
        return i + 1;
    }

    // "[label](destination "title")" starting at `i`; end < 0 when it is not one.
    static LinkSyntax linkAt(QStringView text, qsizetype i)
    {
        LinkSyntax syntax;
        int depth = 0;
        qsizetype j = i;
        for (; j < text.size(); ++j) {
            const QChar c = text.at(j);
            if (c == u'\\') {
                ++j;
            } else if (c == u'`') {
                const qsizetype length = runLength(text, j, u'`');
                const qsizetype closing = findClosingBackquotes(text, j + length, length);
                j = (closing < 0 ? j : closing) + length - 1;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                break;
            }
        }
        if (j >= text.size() || j + 1 >= text.size() || text.at(j + 1) != u'(')
            return syntax;
        qsizetype k = j + 2;
        const auto skipSpace = [&] {
            while (k < text.size() && (text.at(k) == u' ' || text.at(k) == u'\t' || text.at(k) == u'\n'))
                ++k;
        };
        skipSpace();
        qsizetype destinationStart = k;
        qsizetype destinationEnd = k;
        if (k < text.size() && text.at(k) == u'<') {
            destinationStart = ++k;
            while (k < text.size() && text.at(k) != u'>' && text.at(k) != u'\n' && text.at(k) != u'<')
                k += text.at(k) == u'\\' ? 2 : 1;
            if (k >= text.size() || text.at(k) != u'>')
                return syntax;
            destinationEnd = k++;
        } else {
            int parentheses = 0;
            while (k < text.size() && !text.at(k).isSpace() && text.at(k).category() != QChar::Other_Control) {
                const QChar c = text.at(k);
                if (c == u'\\' && k + 1 < text.size()) {
                    k += 2;
                    continue;
                }
                if (c == u'(')
                    ++parentheses;
                if (c == u')' && parentheses-- == 0)
                    break;
                ++k;
            }
            destinationEnd = std::min(k, text.size());
        }
        skipSpace();
        if (k < text.size() && (text.at(k) == u'"' || text.at(k) == u'\'' || text.at(k) == u'(')) {
            if (k == destinationEnd)
                return syntax; // a title needs white space before it
            const QChar close = text.at(k) == u'(' ? u')' : text.at(k);
            for (++k; k < text.size() && text.at(k) != close; ++k) {
                if (text.at(k) == u'\\')
                    ++k;
            }
            if (k >= text.size())
                return syntax;
            ++k;
            skipSpace();
        }
        if (k >= text.size() || text.at(k) != u')')
            return syntax;
        syntax.labelEnd = j;
        syntax.end = k + 1;
        syntax.destination = unescape(text.mid(destinationStart, destinationEnd - destinationStart));
        return syntax;
    }

    static bool isWordCharacter(QChar c) { return c.isLetterOrNumber(); }

    qsizetype parseDelimited(QStringView text, qsizetype i, InlineIntents intents, const QString &link, int nesting)
    {
        const QChar c = text.at(i);
        const qsizetype length = runLength(text, i, c);
        const bool tilde = c == u'~';
        const qsizetype after = i + length;
        const bool opens = length <= (tilde ? 2 : 3) && after < text.size() && !text.at(after).isSpace()
                           && (c != u'_' || i == 0 || !isWordCharacter(text.at(i - 1)));
        const qsizetype closing = opens ? findCloser(text, after, c, length) : -1;
        if (closing < 0) {
            appendText(text.mid(i, length).toString(), intents, link);
            return after;
        }
        InlineIntents inner = intents;
        if (tilde)
            inner |= InlineIntent::Strikethrough;
        else {
            if (length != 2)
                inner |= InlineIntent::Emphasized;
            if (length >= 2)
                inner |= InlineIntent::StronglyEmphasized;
        }
        parseRange(after, closing, inner, link, nesting + 1);
        return closing + length;
    }

    // A run of exactly `length` × `c` after `from` that can close: not preceded by white space
    // (and for "_" not followed by a letter or digit). Code spans and escapes are skipped.
    static qsizetype findCloser(QStringView text, qsizetype from, QChar c, qsizetype length)
    {
        qsizetype j = from;
        while (j < text.size()) {
            const QChar here = text.at(j);
            if (here == u'\\') {
                j += 2;
            } else if (here == u'`') {
                const qsizetype run = runLength(text, j, u'`');
                const qsizetype closing = findClosingBackquotes(text, j + run, run);
                j = closing < 0 ? j + run : closing + run;
            } else if (here == c) {
                const qsizetype run = runLength(text, j, c);
                const qsizetype after = j + run;
                if (run == length && j > from && !text.at(j - 1).isSpace()
                    && (c != u'_' || after >= text.size() || !isWordCharacter(text.at(after))))
                    return j;
                j = after;
            } else {
                ++j;
            }
        }
        return -1;
    }

    void appendText(const QString &text, InlineIntents intents, const QString &link)
    {
        if (!m_pending.text.isEmpty() && (m_pending.intents != intents || m_pending.link != link))
            flush();
        m_pending.text += text;
        m_pending.intents = intents;
        m_pending.link = link;
    }

    void flush()
    {
        m_result.append(m_pending);
        m_pending = {};
    }

    const QString &m_text;
    InlineRun m_pending;
    AttributedText m_result;
};

} // namespace

bool isAllowedLinkScheme(const QString &link)
{
    const QString scheme = QUrl(link, QUrl::TolerantMode).scheme().toLower();
    return scheme == u"https" || scheme == u"http" || scheme == u"mailto";
}

AttributedText inlineAttributedText(const QString &text, bool allowsLinks)
{
    const AttributedText parsed = InlineParser(text).parse();
    AttributedText filtered;
    for (InlineRun run : parsed.runs()) {
        if (!run.link.isEmpty() && !(allowsLinks && isAllowedLinkScheme(run.link)))
            run.link.clear();
        filtered.append(run);
    }
    return filtered;
}

AttributedText fullMarkdownAttributedText(const QString &text)
{
    QTextDocument document;
    document.setMarkdown(text);
    return AttributedText(document.toPlainText());
}

} // namespace quendel::markdown
