#pragma once

#include "transcripts/reader/textrange.h"

#include <QList>
#include <QString>
#include <vector>

namespace quendel {

/// A text made comparable without regard to case or accents: every character is decomposed, its
/// combining marks are dropped and it is case-folded. Each unit of the folded text remembers the
/// span of the original UTF-16 text it came from, so a match in the folded text maps back to the
/// units the reader shows (a dropped mark belongs to the character before it).
class FoldedText {
public:
    explicit FoldedText(const QString &text);

    const QString &folded() const { return m_folded; }
    /// The original span of the folded units [begin, end); `end` > `begin`.
    TextRange originalRange(qsizetype begin, qsizetype end) const;

    /// `text` folded, without the offset map (for queries).
    static QString fold(const QString &text);

private:
    QString m_folded;
    std::vector<qsizetype> m_starts;
    std::vector<qsizetype> m_ends;
};

/// Every match of `query` in `text`, ignoring case and accents, in text order and without overlap,
/// as ranges of `text`'s UTF-16 units. An empty or mark-only query matches nothing.
QList<TextRange> findFoldedMatches(const QString &text, const QString &query);

} // namespace quendel
