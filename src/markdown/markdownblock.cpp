#include "markdown/markdownblock.h"

#include <QRegularExpression>

namespace quendel {

MarkdownBlock MarkdownBlock::paragraph(const QString &text)
{
    MarkdownBlock block;
    block.text = text;
    return block;
}

MarkdownBlock MarkdownBlock::heading(int level, const QString &text)
{
    MarkdownBlock block;
    block.kind = Kind::Heading;
    block.level = level;
    block.text = text;
    return block;
}

MarkdownBlock MarkdownBlock::listItem(const QString &marker, int depth, const QString &text)
{
    MarkdownBlock block;
    block.kind = Kind::ListItem;
    block.marker = marker;
    block.depth = depth;
    block.text = text;
    return block;
}

MarkdownBlock MarkdownBlock::quote(const QString &text)
{
    MarkdownBlock block;
    block.kind = Kind::Quote;
    block.text = text;
    return block;
}

MarkdownBlock MarkdownBlock::code(const QString &language, const QString &text)
{
    MarkdownBlock block;
    block.kind = Kind::Code;
    block.language = language;
    block.text = text;
    return block;
}

MarkdownBlock MarkdownBlock::tableBlock(const TranscriptMarkdownTable &table)
{
    MarkdownBlock block;
    block.kind = Kind::Table;
    block.table = table;
    return block;
}

MarkdownBlock MarkdownBlock::divider()
{
    MarkdownBlock block;
    block.kind = Kind::Divider;
    return block;
}

namespace markdown {
namespace {

bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// Trims spaces and tabs only: a code span or a cell keeps its line breaks.
QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

int indentationWidth(const QString &line)
{
    int width = 0;
    for (const QChar c : line) {
        if (c == u' ')
            width += 1;
        else if (c == u'\t')
            width += 4;
        else
            break;
    }
    return width;
}

const QRegularExpression &blockStartPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(?:>|#{1,6}\s|`{3,}|~{3,}|[-*+]\s|\d+[.)]\s))"));
    return pattern;
}

const QRegularExpression &listMarkerPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(?:[-*+]|[0-9]+[.)])\s+)"));
    return pattern;
}

const QRegularExpression &listBreakPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(?:[-*+]|[0-9]+[.)])\s+|^(?:#|>|```|~~~))"));
    return pattern;
}

const QRegularExpression &delimiterCellPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^:?-+:?$"));
    return pattern;
}

bool isAsciiSpace(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The title without a closing run of "#" set off by white space ("## Title ##" reads "Title"). Scanned
// from the end: a pattern tried at every offset rereads a long run of spaces for each one.
QString withoutClosingHashes(const QString &title)
{
    qsizetype end = title.size();
    while (end > 0 && isAsciiSpace(title.at(end - 1)))
        --end;
    const qsizetype hashesEnd = end;
    while (end > 0 && title.at(end - 1) == u'#')
        --end;
    if (end == hashesEnd || end == 0 || !isAsciiSpace(title.at(end - 1)))
        return title;
    while (end > 0 && isAsciiSpace(title.at(end - 1)))
        --end;
    return title.left(end);
}

bool looksLikeBlockStart(const QString &line) { return blockStartPattern().match(line).hasMatch(); }

// A line longer than a table part is no table row: a row is set up and laid out in one piece.
bool isShortEnoughForATableRow(const QString &line) { return line.size() <= tableCharactersPerPart; }

bool isTableRow(const QString &line)
{
    return isShortEnoughForATableRow(line) && !splitTableRow(line).isEmpty() && !looksLikeBlockStart(line);
}

bool isDelimiterRow(const QStringList &cells)
{
    for (const QString &cell : cells) {
        if (!delimiterCellPattern().match(cell).hasMatch())
            return false;
    }
    return true;
}

qsizetype leadingRun(const QString &text, QChar c, qsizetype from = 0)
{
    qsizetype end = from;
    while (end < text.size() && text.at(end) == c)
        ++end;
    return end - from;
}

bool consistsOf(const QString &text, QChar c) { return !text.isEmpty() && leadingRun(text, c) == text.size(); }

class BlockParser {
public:
    // `text` has its line breaks normalized; `base` is its offset in the whole text.
    BlockParser(const QString &text, qsizetype base)
    {
        m_lines = text.split(u'\n');
        qsizetype offset = base;
        for (const QString &line : std::as_const(m_lines)) {
            m_lineStarts.append(offset);
            offset += line.size() + 1;
        }
    }

    ParsedBlocks parse()
    {
        qsizetype i = 0;
        while (i < m_lines.size())
            i = parseLine(i);
        flushParagraph();
        return m_parsed;
    }

private:
    qsizetype parseLine(qsizetype i)
    {
        const QString &line = m_lines.at(i);
        const QString t = trimBlanks(line);
        if (t.isEmpty()) {
            flushParagraph();
            return i + 1;
        }
        if (t.startsWith(QStringLiteral("```")) || t.startsWith(QStringLiteral("~~~")))
            return parseFence(i, t);
        if (startsTable(i))
            return parseTable(i);
        if (const int level = atxLevel(t)) {
            flushParagraph();
            append(MarkdownBlock::heading(level, withoutClosingHashes(trimBlanks(t.mid(level)))), i);
            return i + 1;
        }
        if (!m_paragraph.isEmpty() && t.size() >= 3 && (consistsOf(t, u'=') || consistsOf(t, u'-'))) {
            append(MarkdownBlock::heading(t.at(0) == u'=' ? 1 : 2, m_paragraph.join(u'\n')), m_paragraphStart);
            m_paragraph.clear();
            return i + 1;
        }
        if (isDivider(t)) {
            flushParagraph();
            append(MarkdownBlock::divider(), i);
            return i + 1;
        }
        if (t.startsWith(u'>'))
            return parseQuote(i);
        if (const auto match = listMarkerPattern().match(t); match.hasMatch())
            return parseListItem(i, t, match.capturedLength());
        if (m_paragraph.isEmpty())
            m_paragraphStart = i;
        m_paragraph.append(line);
        return i + 1;
    }

    void append(const MarkdownBlock &block, qsizetype line)
    {
        m_parsed.blocks.append(block);
        m_parsed.starts.append(m_lineStarts.at(line));
    }

    void flushParagraph()
    {
        const QString text = m_paragraph.join(u'\n').trimmed();
        if (!text.isEmpty())
            append(MarkdownBlock::paragraph(text), m_paragraphStart);
        m_paragraph.clear();
    }

    qsizetype parseFence(qsizetype i, const QString &t)
    {
        flushParagraph();
        const QChar fence = t.at(0);
        const qsizetype length = leadingRun(t, fence);
        const QString language = trimBlanks(t.mid(length));
        QStringList code;
        qsizetype j = i + 1;
        for (; j < m_lines.size(); ++j) {
            const QString u = trimBlanks(m_lines.at(j));
            if (u.size() >= length && consistsOf(u, fence))
                break;
            code.append(m_lines.at(j));
        }
        append(MarkdownBlock::code(language, code.join(u'\n')), i);
        return j + 1;
    }

    bool startsTable(qsizetype i) const
    {
        if (i + 1 >= m_lines.size() || !isShortEnoughForATableRow(m_lines.at(i)))
            return false;
        const QStringList header = splitTableRow(m_lines.at(i));
        if (header.isEmpty() || looksLikeBlockStart(m_lines.at(i)))
            return false;
        const QStringList delimiters = splitTableRow(m_lines.at(i + 1));
        return delimiters.size() == header.size() && isDelimiterRow(delimiters);
    }

    qsizetype parseTable(qsizetype i)
    {
        flushParagraph();
        TranscriptMarkdownTable table;
        table.headers = splitTableRow(m_lines.at(i));
        table.alignments = tableAlignments(splitTableRow(m_lines.at(i + 1)));
        qsizetype j = i + 2;
        qsizetype characters = 0;
        for (; j < m_lines.size() && isTableRow(m_lines.at(j)); ++j) {
            // A long table comes in parts, each with the header: one part is set up and laid out at once.
            if (table.rows.size() == markdown::tableRowsPerPart || characters >= markdown::tableCharactersPerPart) {
                append(MarkdownBlock::tableBlock(table), i);
                table.rows.clear();
                characters = 0;
            }
            table.rows.append(splitTableRow(m_lines.at(j)));
            characters += m_lines.at(j).size();
        }
        // Every part starts at the header's line: a change anywhere in the table parses it again from there.
        append(MarkdownBlock::tableBlock(table), i);
        return j;
    }

    static int atxLevel(const QString &t)
    {
        const qsizetype hashes = leadingRun(t, u'#');
        if (hashes < 1 || hashes > 6 || hashes >= t.size() || !t.at(hashes).isSpace())
            return 0;
        return int(hashes);
    }

    static bool isDivider(const QString &t)
    {
        QString compact = t;
        compact.removeIf([](QChar c) { return c.isSpace(); });
        return compact.size() >= 3 && QStringLiteral("-*_").contains(compact.at(0)) && consistsOf(compact, compact.at(0));
    }

    qsizetype parseQuote(qsizetype i)
    {
        flushParagraph();
        QStringList content;
        qsizetype j = i;
        for (; j < m_lines.size(); ++j) {
            const QString u = trimBlanks(m_lines.at(j));
            if (!u.startsWith(u'>'))
                break;
            content.append(trimBlanks(u.mid(1)));
        }
        append(MarkdownBlock::quote(content.join(u'\n')), i);
        return j;
    }

    qsizetype parseListItem(qsizetype i, const QString &t, qsizetype markerLength)
    {
        flushParagraph();
        const int width = indentationWidth(m_lines.at(i));
        const QString matched = trimBlanks(t.left(markerLength)).trimmed();
        const QString marker = matched.at(0).isDigit() ? matched : QStringLiteral("•");
        QString text = t.mid(markerLength);
        qsizetype j = i + 1;
        for (; j < m_lines.size(); ++j) {
            const QString u = trimBlanks(m_lines.at(j));
            if (u.isEmpty() || indentationWidth(m_lines.at(j)) <= width || listBreakPattern().match(u).hasMatch())
                break;
            text += u'\n' + u;
        }
        append(MarkdownBlock::listItem(marker, std::min(width / 2, 4), text), i);
        return j;
    }

    QStringList m_lines;
    QList<qsizetype> m_lineStarts;
    QStringList m_paragraph;
    qsizetype m_paragraphStart = 0;
    ParsedBlocks m_parsed;
};

} // namespace

QString normalizedLineBreaks(const QString &text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    return normalized;
}

ParsedBlocks parseNormalizedBlocks(const QString &text, qsizetype from)
{
    return BlockParser(from == 0 ? text : text.mid(from), from).parse();
}

QList<MarkdownBlock> parseBlocks(const QString &text) { return parseNormalizedBlocks(normalizedLineBreaks(text)).blocks; }

QStringList splitTableRow(const QString &line)
{
    const QString row = line.trimmed();
    if (row.isEmpty())
        return {};
    QStringList cells;
    QString cell;
    int pipes = 0;
    bool lastWasPipe = false;
    qsizetype i = 0;
    while (i < row.size()) {
        const QChar c = row.at(i);
        lastWasPipe = false;
        if (c == u'\\' && i + 1 < row.size()) {
            cell += row.mid(i, 2);
            i += 2;
        } else if (c == u'`') {
            const qsizetype opening = leadingRun(row, u'`', i);
            qsizetype j = i + opening;
            qsizetype closingEnd = -1;
            while (j < row.size()) {
                if (row.at(j) != u'`') {
                    ++j;
                    continue;
                }
                const qsizetype run = leadingRun(row, u'`', j);
                if (run == opening) {
                    closingEnd = j + run;
                    break;
                }
                j += run;
            }
            const qsizetype end = closingEnd < 0 ? i + opening : closingEnd;
            cell += row.mid(i, end - i);
            i = end;
        } else if (c == u'|') {
            cells.append(trimBlanks(cell));
            cell.clear();
            ++pipes;
            lastWasPipe = true;
            ++i;
        } else {
            cell += c;
            ++i;
        }
    }
    if (pipes == 0)
        return {};
    cells.append(trimBlanks(cell));
    if (row.startsWith(u'|'))
        cells.removeFirst();
    if (lastWasPipe && !cells.isEmpty())
        cells.removeLast();
    return cells;
}

QList<TranscriptMarkdownTable::ColumnAlignment> tableAlignments(const QStringList &delimiterCells)
{
    using Alignment = TranscriptMarkdownTable::ColumnAlignment;
    QList<Alignment> alignments;
    bool allLeading = true;
    for (const QString &cell : delimiterCells) {
        Alignment alignment = Alignment::Leading;
        if (cell.endsWith(u':'))
            alignment = cell.startsWith(u':') ? Alignment::Center : Alignment::Trailing;
        allLeading = allLeading && alignment == Alignment::Leading;
        alignments.append(alignment);
    }
    return allLeading ? QList<Alignment>{} : alignments;
}

} // namespace markdown
} // namespace quendel
