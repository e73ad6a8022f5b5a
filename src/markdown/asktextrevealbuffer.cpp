#include "markdown/asktextrevealbuffer.h"

#include <QTextBoundaryFinder>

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
    const QStringList next = characters(text);
    QStringList normalized;
    QList<qsizetype> ends;
    normalized.reserve(next.size());
    ends.reserve(next.size());
    for (const QString &character : next) {
        normalized.append(character.normalized(QString::NormalizationForm_C));
        ends.append((ends.isEmpty() ? 0 : ends.last()) + character.size());
    }
    if (!keepPrefix) {
        m_text = text;
        m_ends = ends;
        m_normalized = normalized;
        m_visibleCount = next.size();
        m_credit = 0;
        return;
    }
    if (normalized == m_normalized) {
        m_text = text;
        m_ends = ends;
        return;
    }
    qint64 common = 0;
    while (common < m_normalized.size() && common < normalized.size() && m_normalized.at(common) == normalized.at(common))
        ++common;
    if (m_visibleCount >= m_normalized.size() || common < m_visibleCount)
        m_credit = 0;
    m_visibleCount = std::min(common, m_visibleCount);
    m_text = text;
    m_ends = ends;
    m_normalized = normalized;
    if (m_visibleCount == 0 && !next.isEmpty())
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
