/*
 * Resolves a link clicked in an answer: citationForLink matches it to a citation by number, and
 * openAnswerLink hands a link to the desktop only if markdown::openableLinkAddress yields an
 * address for it.
 */
#include "ask/screen/citationlink.h"

#include "markdown/inlinemarkdown.h"

#include <QDesktopServices>
#include <QUrl>

namespace quendel {

namespace {

const QString citationPrefix = QStringLiteral("quendel-citation://");

/// A base-10 signed 64-bit integer and nothing else: an optional sign, then digits.
std::optional<qint64> strictInteger(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype digitsFrom = (text.front() == u'+' || text.front() == u'-') ? 1 : 0;
    if (digitsFrom == text.size())
        return std::nullopt;
    // isDigit also accepts decimal digits of other scripts, which the comparison with '9' turns
    // away.
    for (qsizetype i = digitsFrom; i < text.size(); ++i)
        if (!text[i].isDigit() || text[i].unicode() > u'9')
            return std::nullopt;
    bool ok = false;
    // Digits alone can still overflow 64 bits; ok is then false and there is no value.
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<ask::AskCitation> citationForLink(const QString &link, const QList<ask::AskCitation> &citations)
{
    // Read as text: a URL parser would take "12" for an IPv4 address and rewrite it.
    if (!link.startsWith(citationPrefix))
        return std::nullopt;
    const QString rest = link.mid(citationPrefix.size());
    qsizetype end = rest.size();
    // Cuts at whichever stop character comes first, so "12/a?b" leaves "12"; without one the whole
    // rest must be the number.
    for (const QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0)
            end = std::min(end, at);
    }
    const auto number = strictInteger(rest.left(end));
    if (!number)
        return std::nullopt;
    // If two citations share a number, the first in the list wins.
    for (const ask::AskCitation &citation : citations)
        if (citation.number == *number)
            return citation;
    return std::nullopt;
}

void openAnswerLink(const QString &link)
{
    if (const auto address = markdown::openableLinkAddress(link))
        QDesktopServices::openUrl(*address);
}

} // namespace quendel
