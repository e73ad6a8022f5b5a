#include "markdown/asktextrevealbuffer.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace quendel {

namespace {
constexpr double drainSeconds = 0.3;
constexpr double minimumRate = 60;
constexpr double longestStep = 1.0 / 30.0;

/// Appends to `ends` where each grapheme cluster of text[from, text.size()) ends, as offsets in `text`.
void appendCharacterEnds(const QString &text, qsizetype from, QList<qsizetype> &ends)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, text.size() - from);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        if (end > start)
            ends.append(from + end);
        start = end;
    }
}

/// Whether two characters are canonically equivalent; most are written alike, which needs no normalizing.
bool sameCharacter(QStringView a, QStringView b)
{
    return a == b || a.toString().normalized(QString::NormalizationForm_C) == b.toString().normalized(QString::NormalizationForm_C);
}

} // namespace

QStringList AskTextRevealBuffer::characters(const QString &text)
{
    QList<qsizetype> ends;
    appendCharacterEnds(text, 0, ends);
    QStringList clusters;
    qsizetype start = 0;
    for (const qsizetype end : std::as_const(ends)) {
        clusters.append(text.sliced(start, end - start));
        start = end;
    }
    return clusters;
}

void AskTextRevealBuffer::setTarget(const QString &text, bool keepPrefix)
{
    // Only what follows the unchanged start is split anew, so a piece late in a long answer costs what an
    // early one does. A break between two characters depends on them and on what comes before, never after:
    // the characters kept are those ending before an unchanged character (two code units, as it may be a
    // surrogate pair). So a combining mark that follows joins the last character, and the rest of an emoji
    // sequence or of a surrogate pair cut between pieces joins the start that came first.
    qsizetype kept = 0;
    if (keepPrefix) {
        const qsizetype shorter = std::min(text.size(), m_text.size());
        const qsizetype same = std::mismatch(m_text.cbegin(), m_text.cbegin() + shorter, text.cbegin()).first - m_text.cbegin();
        kept = std::upper_bound(m_ends.cbegin(), m_ends.cend(), same - 2) - m_ends.cbegin();
    }
    const QString oldText = std::exchange(m_text, text);
    const QList<qsizetype> oldTail = m_ends.sliced(kept);
    const qsizetype oldCount = m_ends.size();
    m_ends.resize(kept);
    appendCharacterEnds(m_text, kept > 0 ? m_ends.at(kept - 1) : 0, m_ends);
    const qsizetype count = m_ends.size();
    if (!keepPrefix) {
        m_visibleCount = count;
        m_credit = 0;
        return;
    }
    const auto character = [](const QString &in, const QList<qsizetype> &ends, qsizetype index) {
        const qsizetype start = index > 0 ? ends.at(index - 1) : 0;
        return QStringView(in).sliced(start, ends.at(index) - start);
    };
    qint64 common = kept;
    while (common < oldCount && common < count) {
        const qsizetype oldStart = common > kept ? oldTail.at(common - kept - 1) : (kept > 0 ? m_ends.at(kept - 1) : 0);
        const QStringView before = QStringView(oldText).sliced(oldStart, oldTail.at(common - kept) - oldStart);
        if (!sameCharacter(before, character(m_text, m_ends, common)))
            break;
        ++common;
    }
    if (common == oldCount && common == count)
        return;
    if (m_visibleCount >= oldCount || common < m_visibleCount)
        m_credit = 0;
    m_visibleCount = std::min(common, m_visibleCount);
    if (m_visibleCount == 0 && count > 0)
        m_visibleCount = 1;
}

void AskTextRevealBuffer::advance(double elapsedSeconds)
{
    if (isComplete()) {
        m_credit = 0;
        return;
    }
    const qint64 remaining = count() - m_visibleCount;
    const double rate = std::max(double(remaining) / drainSeconds, minimumRate);
    const double step = std::clamp(elapsedSeconds, 0.0, longestStep);
    const double earned = step * rate + m_credit;
    const qint64 shown = std::min(qint64(earned), remaining);
    m_visibleCount += shown;
    m_credit = earned - double(shown);
}

QString AskTextRevealBuffer::visibleText() const
{
    return m_visibleCount == 0 ? QString() : m_text.left(m_ends.at(m_visibleCount - 1));
}

} // namespace quendel
