#include "markdown/attributedtext.h"

namespace quendel {

AttributedText::AttributedText(const QString &plain) { append({plain, {}, {}}); }

QString AttributedText::plainText() const
{
    QString text;
    for (const InlineRun &run : m_runs)
        text += run.text;
    return text;
}

qsizetype AttributedText::length() const
{
    qsizetype total = 0;
    for (const InlineRun &run : m_runs)
        total += run.text.size();
    return total;
}

void AttributedText::append(const InlineRun &run)
{
    if (run.text.isEmpty())
        return;
    if (!m_runs.isEmpty() && m_runs.last().sameAttributes(run))
        m_runs.last().text += run.text;
    else
        m_runs.append(run);
}

QList<InlineRun> AttributedText::runsIn(qsizetype from, qsizetype length) const
{
    QList<InlineRun> parts;
    qsizetype start = 0;
    for (const InlineRun &run : m_runs) {
        const qsizetype end = start + run.text.size();
        const qsizetype first = std::max(start, from);
        const qsizetype last = std::min(end, from + length);
        if (first < last)
            parts.append({run.text.mid(first - start, last - first), run.intents, run.link});
        start = end;
    }
    return parts;
}

void AttributedText::setLink(qsizetype from, qsizetype length, const QString &link)
{
    AttributedText result;
    qsizetype start = 0;
    for (const InlineRun &run : std::as_const(m_runs)) {
        const qsizetype end = start + run.text.size();
        const qsizetype first = std::clamp(from, start, end);
        const qsizetype last = std::clamp(from + length, start, end);
        result.append({run.text.left(first - start), run.intents, run.link});
        result.append({run.text.mid(first - start, last - first), run.intents, link});
        result.append({run.text.mid(last - start), run.intents, run.link});
        start = end;
    }
    m_runs = result.m_runs;
}

QString plainTextOfAttributedString(const AttributedText &text) { return text.plainText(); }

} // namespace quendel
