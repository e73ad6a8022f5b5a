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

QString plainTextOfAttributedString(const AttributedText &text) { return text.plainText(); }

} // namespace quendel
