#include "markdown/asktextrevealbuffer.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace quendel {

namespace {
constexpr double drainSeconds = 0.3;
constexpr double minimumRate = 60;
constexpr double longestStep = 1.0 / 30.0;
} // namespace

QStringList AskTextRevealBuffer::characters(const QString &text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        if (end > start)
            clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

void AskTextRevealBuffer::setTarget(const QString &text, bool keepPrefix)
{
    // Only what follows the unchanged start is split anew, so a piece late in a long answer costs
    // what an early one does. The last unchanged character is split again too: a combining mark
    // that follows joins it.
    qsizetype kept = 0;
    if (keepPrefix) {
        const qsizetype shorter = std::min(text.size(), m_text.size());
        const qsizetype same = std::mismatch(m_text.cbegin(), m_text.cbegin() + shorter, text.cbegin()).first - m_text.cbegin();
        kept = std::max<qsizetype>(0, (std::upper_bound(m_ends.cbegin(), m_ends.cend(), same) - m_ends.cbegin()) - 1);
    }
    const qsizetype from = kept > 0 ? m_ends.at(kept - 1) : 0;
    const QStringList added = characters(text.sliced(from));
    const QStringList oldTail = m_normalized.mid(kept);
    const qsizetype oldCount = m_normalized.size();
    m_normalized.resize(kept);
    m_ends.resize(kept);
    m_normalized.reserve(kept + added.size());
    m_ends.reserve(kept + added.size());
    for (const QString &character : added) {
        m_normalized.append(character.normalized(QString::NormalizationForm_C));
        m_ends.append((m_ends.isEmpty() ? 0 : m_ends.last()) + character.size());
    }
    m_text = text;
    const qsizetype count = m_normalized.size();
    if (!keepPrefix) {
        m_visibleCount = count;
        m_credit = 0;
        return;
    }
    qint64 common = kept;
    while (common < oldCount && common < count && oldTail.at(common - kept) == m_normalized.at(common))
        ++common;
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
