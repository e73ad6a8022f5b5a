#include "markdown/citationmarkers.h"

#include "markdown/inlinemarkdown.h"

#include <QSet>

namespace quendel {

namespace {

/// A qualifying marker's characters and the number it cites.
struct Marker {
    qsizetype start = 0;
    qsizetype end = 0;
    QString link;
};

// The longest number text a marker may hold: "-2147483648".
constexpr qsizetype longestNumber = 11;

/// Every "[n]" of a cited number in `plain`, in text order. Markers cannot overlap: each ends at the
/// first "]" after its "[".
QList<Marker> markersIn(const QString &plain, const QList<int> &citationNumbers)
{
    QSet<QString> cited;
    for (const int number : citationNumbers)
        cited.insert(QString::number(number));
    QList<Marker> markers;
    for (qsizetype open = plain.indexOf(u'['); open >= 0; open = plain.indexOf(u'[', open + 1)) {
        const qsizetype limit = std::min(plain.size(), open + 2 + longestNumber);
        qsizetype close = open + 1;
        while (close < limit && plain.at(close) != u']' && plain.at(close) != u'[')
            ++close;
        if (close >= limit || plain.at(close) != u']')
            continue;
        const QString number = plain.sliced(open + 1, close - open - 1);
        if (cited.contains(number))
            markers.append({open, close + 1, citationLink(number.toInt())});
    }
    return markers;
}

} // namespace

// Kept as text: a URL object would read the number as an IPv4 host and write "0.0.0.2".
QString citationLink(int number)
{
    return citationScheme.toString() + QStringLiteral("://") + QString::number(number);
}

AttributedText linkCitationMarkers(const QString &markdown, const QList<int> &citationNumbers)
{
    const AttributedText text = markdown::inlineAttributedText(markdown, true);
    const QList<Marker> markers = markersIn(text.plainText(), citationNumbers);
    if (markers.isEmpty())
        return text;
    const QList<InlineRun> &runs = text.runs();

    // A marker touching inline code or another link stays as it is: find them in one walk over the runs.
    QList<bool> taken(markers.size(), false);
    qsizetype runStart = 0;
    qsizetype run = 0;
    for (qsizetype m = 0; m < markers.size(); ++m) {
        while (runStart + runs.at(run).text.size() <= markers.at(m).start) {
            runStart += runs.at(run).text.size();
            ++run;
        }
        qsizetype start = runStart;
        for (qsizetype r = run; r < runs.size() && start < markers.at(m).end; start += runs.at(r).text.size(), ++r)
            taken[m] = taken[m] || runs.at(r).intents.testFlag(InlineIntent::Code) || !runs.at(r).link.isEmpty();
    }

    // Then every run cut at the edges of the markers it holds, in a second walk.
    AttributedText linked;
    qsizetype m = 0;
    runStart = 0;
    for (const InlineRun &current : runs) {
        const qsizetype runEnd = runStart + current.text.size();
        qsizetype at = runStart;
        while (at < runEnd) {
            while (m < markers.size() && (markers.at(m).end <= at || taken.at(m)))
                ++m;
            const bool inside = m < markers.size() && markers.at(m).start <= at;
            const qsizetype next = m >= markers.size() ? runEnd
                                   : inside        ? std::min(runEnd, markers.at(m).end)
                                                   : std::min(runEnd, markers.at(m).start);
            linked.append({current.text.sliced(at - runStart, next - at), current.intents,
                           inside ? markers.at(m).link : current.link});
            at = next;
        }
        runStart = runEnd;
    }
    return linked;
}

} // namespace quendel
