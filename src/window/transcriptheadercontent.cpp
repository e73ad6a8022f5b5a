/*
 * Turns a transcript's collections into the text and symbol of a chip, and counts how many
 * different speakers its utterances name. The chip is built around one primary collection; the
 * rest appear in its extra count and help text. No state is kept between calls, so a caller asks
 * again after a change.
 */
#include "window/transcriptheadercontent.h"

#include "core/localizedtext.h"
#include "collections/collectionicon.h"

#include <QLocale>
#include <QSet>

namespace quendel {

std::optional<TranscriptCollection> primaryCollection(const QList<TranscriptCollection> &collections)
{
    for (const TranscriptCollection &collection : collections)
        if (!collection.isDefault)
            return collection;
    if (collections.isEmpty())
        return std::nullopt;
    return collections.first();
}

CollectionChipContent collectionChipContent(const QList<TranscriptCollection> &collections)
{
    CollectionChipContent chip;
    const std::optional<TranscriptCollection> primary = primaryCollection(collections);
    // `!primary` is tested first, as there is nothing to dereference without collections. A
    // default primary means that no other kind was found.
    chip.uncategorized = !primary || primary->isDefault;
    if (chip.uncategorized) {
        chip.title = localizedText(QStringLiteral("transcripts.uncategorized"), QStringLiteral("Uncategorized"));
        chip.symbolName = QStringLiteral("archivebox");
    } else {
        chip.title = primary->displayName();
        chip.symbolName = CollectionIcon::systemImageName(primary->icon);
    }
    // Three collections give "+2", since the title already stands for one of them.
    if (collections.size() >= 2)
        chip.extraCount = QStringLiteral("+") + QLocale().toString(qlonglong(collections.size() - 1));
    QStringList names;
    for (const TranscriptCollection &collection : collections)
        names << collection.displayName();
    chip.helpText = names.join(QStringLiteral(", "));
    return chip;
}

int distinctSpeakerCount(const QList<TranscriptUtterance> &utterances)
{
    // A long transcript repeats a few names: each spelling is folded once.
    QSet<QString> spellings;
    QSet<QString> speakers;
    for (const TranscriptUtterance &utterance : utterances) {
        if (spellings.contains(utterance.speaker))
            continue;
        spellings.insert(utterance.speaker);
        // " Anna" and "anna" are two spellings but one speaker.
        const QString speaker = utterance.speaker.trimmed().toLower();
        if (!speaker.isEmpty())
            speakers.insert(speaker);
    }
    return int(speakers.size());
}

} // namespace quendel
