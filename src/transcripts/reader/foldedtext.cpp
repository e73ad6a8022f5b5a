#include "transcripts/reader/foldedtext.h"

#include <algorithm>

namespace quendel {

namespace {

bool isMark(QChar::Category category)
{
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

/// Appends the folded form of the code point `ucs4` to `out` and returns how many units it added.
qsizetype appendFolded(char32_t ucs4, QString &out)
{
    if (ucs4 < 0x80) {
        out.append(QChar(ucs4 >= 'A' && ucs4 <= 'Z' ? ucs4 + 32 : ucs4));
        return 1;
    }
    if (isMark(QChar::category(ucs4)))
        return 0;
    QString decomposed = QChar::decompositionTag(ucs4) == QChar::Canonical ? QChar::decomposition(ucs4)
                                                                           : QString::fromUcs4(&ucs4, 1);
    // A canonical decomposition may itself decompose further (e.g. Vietnamese letters).
    decomposed = decomposed.normalized(QString::NormalizationForm_D);
    qsizetype added = 0;
    for (auto it = decomposed.cbegin(); it != decomposed.cend(); ++it) {
        char32_t unit = it->unicode();
        if (it->isHighSurrogate() && it + 1 != decomposed.cend() && (it + 1)->isLowSurrogate()) {
            unit = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        }
        if (isMark(QChar::category(unit)))
            continue;
        const QString folded = QString::fromUcs4(&unit, 1).toCaseFolded();
        out.append(folded);
        added += folded.size();
    }
    return added;
}

/// Walks the code points of `text`, calling `visit(start, end, ucs4)` for each.
template <typename Visit>
void forEachCodePoint(const QString &text, Visit &&visit)
{
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        char32_t ucs4 = data[i].unicode();
        qsizetype next = i + 1;
        if (data[i].isHighSurrogate() && next < size && data[next].isLowSurrogate()) {
            ucs4 = QChar::surrogateToUcs4(data[i], data[next]);
            ++next;
        }
        visit(i, next, ucs4);
        i = next;
    }
}

} // namespace

FoldedText::FoldedText(const QString &text)
{
    m_folded.reserve(text.size());
    m_starts.reserve(size_t(text.size()));
    m_ends.reserve(size_t(text.size()));
    forEachCodePoint(text, [&](qsizetype start, qsizetype end, char32_t ucs4) {
        const qsizetype added = appendFolded(ucs4, m_folded);
        if (added == 0) {
            // A dropped mark widens the character it belongs to.
            if (!m_ends.empty())
                m_ends.back() = end;
            return;
        }
        for (qsizetype k = 0; k < added; ++k) {
            m_starts.push_back(start);
            m_ends.push_back(end);
        }
    });
}

TextRange FoldedText::originalRange(qsizetype begin, qsizetype end) const
{
    const qsizetype location = m_starts[size_t(begin)];
    return {location, m_ends[size_t(end - 1)] - location};
}

QString FoldedText::fold(const QString &text)
{
    QString out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](qsizetype, qsizetype, char32_t ucs4) { appendFolded(ucs4, out); });
    return out;
}

QList<TextRange> findFoldedMatches(const QString &text, const QString &query)
{
    QList<TextRange> matches;
    const QString foldedQuery = FoldedText::fold(query);
    if (foldedQuery.isEmpty() || text.isEmpty())
        return matches;
    // Most texts hold no match: a cheap case-insensitive look first spares building the offset map.
    const auto isAscii = [](const QString &value) {
        return std::all_of(value.cbegin(), value.cend(), [](QChar unit) { return unit.unicode() < 0x80; });
    };
    if (isAscii(query) && isAscii(text)) {
        for (qsizetype from = 0; from < text.size();) {
            const qsizetype at = text.indexOf(query, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            matches.append({at, query.size()});
            from = at + query.size();
        }
        return matches;
    }
    const FoldedText folded(text);
    const QString &haystack = folded.folded();
    for (qsizetype from = 0; from < haystack.size();) {
        const qsizetype at = haystack.indexOf(foldedQuery, from);
        if (at < 0)
            break;
        matches.append(folded.originalRange(at, at + foldedQuery.size()));
        from = at + foldedQuery.size();
    }
    return matches;
}

} // namespace quendel
