/*
 * Turns raw values of a citation and the screen into what a source sheet can use: a formatted
 * passage, a time label, a window size and a filtered audio address. The functions do not depend
 * on each other and change no shared state. The time and address functions return nothing for an
 * unusable value instead of a substitute.
 */
#include "ask/screen/citedsourcetext.h"

#include "core/localizedtext.h"

#include <algorithm>
#include <cmath>

namespace quendel {

namespace {

struct SectionTitle {
    const char *key;
    const char *heading;
    const char *localizationKey;
};

constexpr SectionTitle excerptSectionTitles[] = {
    {"action_items", "Action items", "transcript.ai.action_items.title"},
    {"summary", "Summary", "Summary"},
    {"decisions", "Key decisions", "Key decisions"},
    {"topics", "Key topics", "Key topics"},
    {"meeting_notes", "Meeting notes", "Meeting notes"},
    {"follow_ups", "Follow-ups", "Follow-ups"},
};

} // namespace

QString formatCitedExcerpt(const QString &excerpt)
{
    const QString trimmed = excerpt.trimmed();
    const qsizetype colon = trimmed.indexOf(u':');
    if (colon < 0)
        return trimmed;
    const QString key = trimmed.left(colon);
    for (const SectionTitle &section : excerptSectionTitles) {
        // The text before the first colon must equal a key exactly, case included. "summary: Plan:
        // go" becomes the heading, a blank line and "Plan: go", while "Note: x" stays as it is.
        if (key == QLatin1StringView(section.key)) {
            const QString heading =
                localizedText(QString::fromUtf8(section.localizationKey), QString::fromUtf8(section.heading));
            return QStringLiteral("### ") + heading + QStringLiteral("\n\n") + trimmed.mid(colon + 1).trimmed();
        }
    }
    return trimmed;
}

std::optional<QString> citedPassageTime(std::optional<double> startMs)
{
    // NaN and infinity must be turned away before the integer conversion below, which is undefined
    // for them.
    if (!startMs || !std::isfinite(*startMs) || *startMs < 0)
        return std::nullopt;
    // 3725999 ms floors to 3725 s, shown as 1:02:05.
    const qint64 total = qint64(std::floor(*startMs / 1000.0));
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

QSize citedSourceSheetSize(std::optional<QSize> availableArea)
{
    if (!availableArea)
        return {820, 700};
    // An area of 1280 × 800 gives 820 × 680: the width is capped, the height is not.
    return {std::min(availableArea->width() - 80, 820), std::min(availableArea->height() - 120, 700)};
}

std::optional<QUrl> playableSourceAudio(const std::optional<QUrl> &address)
{
    if (!address || !address->isValid())
        return std::nullopt;
    const QString scheme = address->scheme().toLower();
    // A relative address has an empty scheme and is dropped here too.
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return std::nullopt;
    return address;
}

} // namespace quendel
