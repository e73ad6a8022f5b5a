#include "markdown/citationmarkers.h"

#include "markdown/inlinemarkdown.h"

#include <QSet>

namespace quendel {

// Kept as text: a URL object would read the number as an IPv4 host and write "0.0.0.2".
QString citationLink(int number)
{
    return citationScheme.toString() + QStringLiteral("://") + QString::number(number);
}

AttributedText linkCitationMarkers(const QString &markdown, const QList<int> &citationNumbers)
{
    AttributedText text = markdown::inlineAttributedText(markdown, true);
    const QString plain = text.plainText();
    // Markers of different numbers cannot overlap, so the order of the numbers does not matter.
    for (const int number : QSet<int>(citationNumbers.begin(), citationNumbers.end())) {
        const QString marker = u'[' + QString::number(number) + u']';
        for (qsizetype at = plain.indexOf(marker); at >= 0; at = plain.indexOf(marker, at + marker.size())) {
            const QList<InlineRun> covered = text.runsIn(at, marker.size());
            const bool taken = std::any_of(covered.begin(), covered.end(), [](const InlineRun &run) {
                return run.intents.testFlag(InlineIntent::Code) || !run.link.isEmpty();
            });
            if (!taken)
                text.setLink(at, marker.size(), citationLink(number));
        }
    }
    return text;
}

} // namespace quendel
