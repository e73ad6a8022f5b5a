#include "markdown/inlinemarkdown.h"

#include "markdown/markdownblock.h"

#include <QUrl>

#include <array>
#include <vector>

namespace quendel::markdown {
namespace {

// Parentheses nested deeper than this end a link destination, which keeps hostile input linear.
constexpr int maximumDestinationParentheses = 32;

bool isAsciiPunctuation(QChar c)
{
    return c.unicode() < 128 && QStringView(u"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~").contains(c);
}

bool isWordCharacter(QChar c) { return c.isLetterOrNumber(); }

qsizetype runLength(QStringView text, qsizetype from, QChar c)
{
    qsizetype end = from;
    while (end < text.size() && text.at(end) == c)
        ++end;
    return end - from;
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

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiAlphanumeric(QChar c) { return isAsciiLetter(c) || (c >= u'0' && c <= u'9'); }
bool isAsciiSpace(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

qsizetype runWhere(QStringView text, qsizetype from, bool (*belongs)(QChar))
{
    qsizetype end = from;
    while (end < text.size() && belongs(text.at(end)))
        ++end;
    return end - from;
}

/// An autolink starting with the "<" at `at`: its address and the index after its ">".
struct Autolink {
    qsizetype addressStart = 0;
    qsizetype addressEnd = 0;
    bool isEmail = false;
};

// Scanned by hand, each "<" reading no further than the next "<": autolinks are tried at every "<",
// and a matcher called there checks the whole text each time.
std::optional<Autolink> autolinkAt(QStringView text, qsizetype at)
{
    const qsizetype start = at + 1;
    // "<scheme:address>", a scheme of 2 to 32 characters and an address without white space or angle brackets.
    if (start < text.size() && isAsciiLetter(text.at(start))) {
        const qsizetype scheme = 1 + runWhere(text, start + 1, [](QChar c) {
            return isAsciiAlphanumeric(c) || c == u'+' || c == u'.' || c == u'-';
        });
        const qsizetype colon = start + scheme;
        if (scheme >= 2 && scheme <= 32 && colon < text.size() && text.at(colon) == u':') {
            const qsizetype end = colon + 1 + runWhere(text, colon + 1, [](QChar c) {
                return !isAsciiSpace(c) && c != u'<' && c != u'>';
            });
            if (end < text.size() && text.at(end) == u'>')
                return Autolink{start, end, false};
        }
    }
    // "<local@domain>": labels of 1 to 63 letters, digits and hyphens, starting and ending with a letter or digit.
    const qsizetype local = runWhere(text, start, [](QChar c) {
        return isAsciiAlphanumeric(c) || QStringView(u".!#$%&'*+/=?^_`{|}~-").contains(c);
    });
    qsizetype k = start + local;
    if (local == 0 || k >= text.size() || text.at(k) != u'@')
        return std::nullopt;
    for (++k;;) {
        const qsizetype label = runWhere(text, k, [](QChar c) { return isAsciiAlphanumeric(c) || c == u'-'; });
        if (label == 0 || label > 63 || !isAsciiAlphanumeric(text.at(k)) || !isAsciiAlphanumeric(text.at(k + label - 1)))
            return std::nullopt;
        k += label;
        if (k < text.size() && text.at(k) == u'>')
            return Autolink{start, k, true};
        if (k >= text.size() || text.at(k) != u'.')
            return std::nullopt;
        ++k;
    }
}

// Every maximal run of backquotes, so that finding the closer of a code span never scans the
// same text twice: the openers are met from left to right, and each length keeps a cursor.
class BackquoteRuns {
public:
    explicit BackquoteRuns(QStringView text)
    {
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype length = runLength(text, i, u'`');
            if (length == 0) {
                ++i;
                continue;
            }
            if (qsizetype(m_starts.size()) <= length) {
                m_starts.resize(length + 1);
                m_cursors.resize(length + 1);
            }
            m_starts[length].push_back(i);
            i += length;
        }
    }

    // The start of the first run of exactly `length` at or after `from`, or -1. `from` never
    // decreases between calls for one length.
    qsizetype closerAt(qsizetype from, qsizetype length)
    {
        if (length >= qsizetype(m_starts.size()))
            return -1;
        const std::vector<qsizetype> &starts = m_starts[length];
        qsizetype &cursor = m_cursors[length];
        while (cursor < qsizetype(starts.size()) && starts[cursor] < from)
            ++cursor;
        return cursor < qsizetype(starts.size()) ? starts[cursor] : -1;
    }

private:
    std::vector<std::vector<qsizetype>> m_starts;
    std::vector<qsizetype> m_cursors;
};

struct LinkTail {
    qsizetype end = -1; // index after the closing parenthesis; -1 when there is no link tail
    QString destination;
};

// The parser reads the text once from left to right. Emphasis markers wait on one stack per
// marker character and run length (a closer matches exactly its own length), so a closer finds
// its opener at the top of one stack; link openers wait on a bracket stack, as in CommonMark's
// reference algorithm. What markers apply is recorded as ranges of pieces and swept once at the
// end, so deep nesting costs no more than flat text.
class InlineParser {
public:
    explicit InlineParser(const QString &text) : m_text(text), m_backquotes(text) {}

    AttributedText parse()
    {
        scan();
        return assemble();
    }

    /// The characters the runs would hold, without making the runs.
    QString plainText()
    {
        scan();
        QString plain;
        plain.reserve(m_text.size());
        for (const Piece &piece : m_pieces)
            plain += QStringView(m_text).mid(piece.from, piece.length);
        return plain;
    }

private:
    void scan()
    {
        const QStringView text(m_text);
        m_pieces.reserve(size_t(text.size() / 2 + 1));
        qsizetype i = 0;
        while (i < text.size()) {
            const QChar c = text.at(i);
            if (c == u'\\' && i + 1 < text.size() && (isAsciiPunctuation(text.at(i + 1)) || text.at(i + 1) == u'\n')) {
                // An escaped line break is a hard break; the break itself is kept either way.
                appendText(i + 1, 1);
                i += 2;
            } else if (c == u'`') {
                i = parseCodeSpan(i);
            } else if (c == u'<') {
                i = parseAutolink(i);
            } else if (c == u'[') {
                m_brackets.push_back(addPiece(i, 1));
                ++i;
            } else if (c == u']') {
                i = parseCloseBracket(i);
            } else if (c == u'*' || c == u'_' || c == u'~') {
                i = parseDelimiterRun(i);
            } else {
                appendText(i, 1);
                ++i;
            }
        }
    }

    // A stretch of the source text; a consumed marker is a piece of length 0.
    struct Piece {
        qsizetype from;
        qsizetype length;
        bool code = false;
        int link = -1; // index into m_links
    };
    struct Span {
        qsizetype first; // first piece inside
        qsizetype end;   // first piece after
        InlineIntents intents;
    };

    // Stacks of waiting emphasis openers: "*" and "_" of 1 to 3, "~" of 1 or 2.
    static constexpr int stackCount = 8;
    static int stackIndex(QChar c, qsizetype length)
    {
        const int base = c == u'*' ? 0 : c == u'_' ? 3 : 6;
        return base + int(length) - 1;
    }

    qsizetype addPiece(qsizetype from, qsizetype length, bool code = false)
    {
        m_pieces.push_back({from, length, code});
        m_textOpen = false;
        return qsizetype(m_pieces.size()) - 1;
    }

    // Plain text at [from, from + length), joined to the text piece before it where they touch.
    void appendText(qsizetype from, qsizetype length)
    {
        if (m_textOpen && m_pieces.back().from + m_pieces.back().length == from) {
            m_pieces.back().length += length;
            return;
        }
        addPiece(from, length);
        m_textOpen = true;
    }

    qsizetype parseCodeSpan(qsizetype i)
    {
        const QStringView text(m_text);
        const qsizetype length = runLength(text, i, u'`');
        const qsizetype closing = m_backquotes.closerAt(i + length, length);
        if (closing < 0) {
            appendText(i, length);
            return i + length;
        }
        qsizetype from = i + length;
        qsizetype size = closing - from;
        const QStringView content = text.mid(from, size);
        if (size >= 2 && content.front() == u' ' && content.back() == u' ' && !content.trimmed().isEmpty()) {
            ++from;
            size -= 2;
        }
        addPiece(from, size, true);
        return closing + length;
    }

    qsizetype parseAutolink(qsizetype i)
    {
        const std::optional<Autolink> autolink = autolinkAt(m_text, i);
        if (!autolink) {
            appendText(i, 1);
            return i + 1;
        }
        const qsizetype length = autolink->addressEnd - autolink->addressStart;
        const QString address = m_text.mid(autolink->addressStart, length);
        m_links.append(autolink->isEmail ? QStringLiteral("mailto:") + address : address);
        m_pieces[addPiece(autolink->addressStart, length)].link = int(m_links.size()) - 1;
        return autolink->addressEnd + 1;
    }

    qsizetype parseCloseBracket(qsizetype i)
    {
        const LinkTail tail = m_brackets.empty() ? LinkTail{} : linkTailAt(i + 1);
        if (tail.end < 0) {
            if (!m_brackets.empty())
                m_brackets.pop_back();
            appendText(i, 1);
            return i + 1;
        }
        const qsizetype opener = m_brackets.back();
        // Markers inside the label close inside it; the rest stay literal.
        dropOpenersAfter(opener);
        // Links do not nest: every earlier bracket stays literal.
        m_brackets.clear();
        // An address that cannot be read still shows its text, unlinked.
        int link = -1;
        if (QUrl(tail.destination, QUrl::TolerantMode).isValid()) {
            m_links.append(tail.destination);
            link = int(m_links.size()) - 1;
        }
        m_pieces[opener].length = 0;
        for (qsizetype piece = opener + 1; piece < qsizetype(m_pieces.size()); ++piece)
            m_pieces[piece].link = link;
        m_textOpen = false;
        return tail.end;
    }

    // "(destination "title")" starting at `k`.
    LinkTail linkTailAt(qsizetype k)
    {
        const QStringView text(m_text);
        LinkTail tail;
        if (k >= text.size() || text.at(k) != u'(')
            return tail;
        ++k;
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
                return tail;
            destinationEnd = k++;
        } else {
            int parentheses = 0;
            while (k < text.size() && !text.at(k).isSpace() && text.at(k).category() != QChar::Other_Control) {
                const QChar c = text.at(k);
                if (c == u'\\' && k + 1 < text.size()) {
                    k += 2;
                    continue;
                }
                if (c == u'(' && ++parentheses > maximumDestinationParentheses)
                    return tail;
                if (c == u')' && parentheses-- == 0)
                    break;
                ++k;
            }
            destinationEnd = std::min(k, text.size());
        }
        skipSpace();
        if (k < text.size() && (text.at(k) == u'"' || text.at(k) == u'\'' || text.at(k) == u'(')) {
            if (k == destinationEnd)
                return tail; // a title needs white space before it
            const QChar close = text.at(k) == u'(' ? u')' : text.at(k);
            k = titleEndAfter(k + 1, close);
            if (k < 0)
                return tail;
            ++k;
            skipSpace();
        }
        if (k >= text.size() || text.at(k) != u')')
            return tail;
        tail.end = k + 1;
        tail.destination = unescape(text.mid(destinationStart, destinationEnd - destinationStart));
        return tail;
    }

    // The unescaped `close` at or after `from`, or -1. A search that met the end is remembered,
    // so titles that never close cost one scan in all.
    qsizetype titleEndAfter(qsizetype from, QChar close)
    {
        const int slot = close == u'"' ? 0 : close == u'\'' ? 1 : 2;
        if (m_titleNeverCloses[slot] >= 0 && from >= m_titleNeverCloses[slot])
            return -1;
        const QStringView text(m_text);
        for (qsizetype k = from; k < text.size(); ++k) {
            if (text.at(k) == u'\\')
                ++k;
            else if (text.at(k) == close)
                return k;
        }
        m_titleNeverCloses[slot] = from;
        return -1;
    }

    qsizetype parseDelimiterRun(qsizetype i)
    {
        const QStringView text(m_text);
        const QChar c = text.at(i);
        const qsizetype length = runLength(text, i, c);
        const qsizetype after = i + length;
        const qsizetype piece = addPiece(i, length);
        if (length > (c == u'~' ? 2 : 3))
            return after;
        const bool canClose = i > 0 && !text.at(i - 1).isSpace()
                              && (c != u'_' || after >= text.size() || !isWordCharacter(text.at(after)));
        const bool canOpen = after < text.size() && !text.at(after).isSpace()
                             && (c != u'_' || i == 0 || !isWordCharacter(text.at(i - 1)));
        std::vector<qsizetype> &openers = m_openers[stackIndex(c, length)];
        if (canClose && !openers.empty()) {
            const qsizetype opener = openers.back();
            openers.pop_back();
            // Markers and brackets between the two can no longer pair across them.
            dropOpenersAfter(opener);
            while (!m_brackets.empty() && m_brackets.back() > opener)
                m_brackets.pop_back();
            InlineIntents intents;
            if (c == u'~')
                intents = InlineIntent::Strikethrough;
            else {
                if (length != 2)
                    intents |= InlineIntent::Emphasized;
                if (length >= 2)
                    intents |= InlineIntent::StronglyEmphasized;
            }
            m_pieces[opener].length = 0;
            m_pieces[piece].length = 0;
            m_spans.push_back({opener + 1, piece, intents});
        } else if (canOpen) {
            openers.push_back(piece);
        }
        return after;
    }

    void dropOpenersAfter(qsizetype piece)
    {
        for (std::vector<qsizetype> &openers : m_openers) {
            while (!openers.empty() && openers.back() > piece)
                openers.pop_back();
        }
    }

    AttributedText assemble()
    {
        // One running count per intent: a piece carries an intent while a span holding it is open.
        const std::array<InlineIntent, 3> spanIntents = {InlineIntent::Emphasized, InlineIntent::StronglyEmphasized,
                                                         InlineIntent::Strikethrough};
        std::vector<std::array<int, 3>> changes(m_pieces.size() + 1, {0, 0, 0});
        for (const Span &span : m_spans) {
            for (size_t kind = 0; kind < spanIntents.size(); ++kind) {
                if (span.intents.testFlag(spanIntents[kind])) {
                    ++changes[span.first][kind];
                    --changes[span.end][kind];
                }
            }
        }
        std::array<int, 3> open = {0, 0, 0};
        AttributedText result;
        InlineRun pending;
        int pendingLink = -1;
        for (size_t index = 0; index < m_pieces.size(); ++index) {
            InlineIntents intents;
            for (size_t kind = 0; kind < spanIntents.size(); ++kind) {
                open[kind] += changes[index][kind];
                if (open[kind] > 0)
                    intents |= spanIntents[kind];
            }
            const Piece &piece = m_pieces[index];
            if (piece.length == 0)
                continue;
            if (piece.code)
                intents |= InlineIntent::Code;
            if (!pending.text.isEmpty() && (pending.intents != intents || pendingLink != piece.link)) {
                result.append(pending);
                pending = {};
            }
            pending.text += QStringView(m_text).mid(piece.from, piece.length);
            pending.intents = intents;
            pending.link = piece.link < 0 ? QString() : m_links.at(piece.link);
            pendingLink = piece.link;
        }
        result.append(pending);
        return result;
    }

    const QString &m_text;
    BackquoteRuns m_backquotes;
    std::vector<Piece> m_pieces;
    QStringList m_links;
    bool m_textOpen = false;
    std::array<std::vector<qsizetype>, stackCount> m_openers;
    std::vector<qsizetype> m_brackets;
    std::vector<Span> m_spans;
    std::array<qsizetype, 3> m_titleNeverCloses = {-1, -1, -1};
};

} // namespace

bool isAllowedLinkScheme(const QString &link)
{
    const QString scheme = QUrl(link, QUrl::TolerantMode).scheme().toLower();
    return scheme == u"https" || scheme == u"http" || scheme == u"mailto";
}

std::optional<QUrl> openableLinkAddress(const QString &link)
{
    if (!isAllowedLinkScheme(link))
        return std::nullopt;
    QUrl address(link, QUrl::TolerantMode);
    if (address.scheme().compare(u"mailto", Qt::CaseInsensitive) != 0)
        return address;
    // A mail program decodes the recipients before it splits off their query: an encoded "?" in them
    // would start a query of its own (an attachment, hidden recipients). A fragment means nothing here.
    const auto recipientsOnly = [](const QString &encoded) {
        const qsizetype mark = encoded.indexOf(u"%3F", 0, Qt::CaseInsensitive);
        return mark < 0 ? encoded : encoded.left(mark);
    };
    address.setFragment(QString());
    address.setPath(recipientsOnly(address.path(QUrl::FullyEncoded)), QUrl::TolerantMode);
    if (!address.hasQuery())
        return address;
    QStringList kept;
    for (const QString &item : address.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts)) {
        const QString name = QUrl::fromPercentEncoding(item.section(u'=', 0, 0).toUtf8()).toLower();
        if (name == u"to")
            kept.append(recipientsOnly(item));
        else if (name == u"subject" || name == u"body")
            kept.append(item);
    }
    if (kept.isEmpty())
        address.setQuery(QString());
    else
        address.setQuery(kept.join(u'&'), QUrl::StrictMode);
    return address;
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
    // Only the characters are read: a run per stretch of emphasis or code would cost memory to no purpose.
    const auto inlinePlain = [](const QString &markdown) { return InlineParser(markdown).plainText(); };
    QStringList lines;
    // The blocks of the text and of each quote being read, innermost last: quotes are read in turn
    // from this list, not by recursion, and those deeper than the views draw are read as written.
    struct Level {
        QList<MarkdownBlock> blocks;
        qsizetype next = 0;
    };
    std::vector<Level> levels;
    levels.push_back({parseBlocks(text)});
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.next == level.blocks.size()) {
            levels.pop_back();
            continue;
        }
        const MarkdownBlock block = level.blocks.at(level.next++);
        switch (block.kind) {
        case MarkdownBlock::Kind::Text:
        case MarkdownBlock::Kind::Heading: lines.append(inlinePlain(block.text)); break;
        case MarkdownBlock::Kind::ListItem:
            // A number says where an item stands; a bullet says nothing worth hearing.
            lines.append(block.marker.at(0).isDigit() ? block.marker + u' ' + inlinePlain(block.text) : inlinePlain(block.text));
            break;
        case MarkdownBlock::Kind::Quote:
            // Read in turn as deep as the views nest quotes (each level holds one quote more).
            if (qsizetype(levels.size()) < deepestQuote)
                levels.push_back({parseBlocks(block.text)});
            else
                lines.append(inlinePlain(block.text));
            break;
        case MarkdownBlock::Kind::Code: lines.append(block.text); break;
        case MarkdownBlock::Kind::Table:
            for (const QStringList &row : QList<QStringList>{block.table.headers} + block.table.rows) {
                QStringList cells;
                for (const QString &cell : row)
                    cells.append(inlinePlain(cell));
                lines.append(cells.join(u'\t'));
            }
            break;
        case MarkdownBlock::Kind::Divider: break;
        }
    }
    return AttributedText(lines.join(u'\n'));
}

} // namespace quendel::markdown
