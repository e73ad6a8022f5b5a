/*
 * Looks up stored icon names in one constant table that gives each its translated label and the
 * symbol to draw. Both lookups go through the same exact name search, and each has its own
 * fallback when nothing matches, so a name from outside the table still displays. The list of
 * offered icons is built from the same table, which makes row order the display order.
 */
#include "collections/collectionicon.h"

#include "core/localizedtext.h"

#include <array>

namespace quendel {

namespace {

// The pointers refer to string literals, so entries own nothing and stay valid for the whole run.
struct IconEntry {
    const char *name;
    const char *labelKey;
    const char *label;
    const char *symbol;
};

// Symbols may repeat: "fa-folder" and "fa-folder-open" both draw "folder", so a symbol can't be
// turned back into a name. The size is explicit: an extra row fails to compile, while a removed
// row leaves a last entry of null pointers unless 32 is lowered too.
constexpr std::array<IconEntry, 32> catalogue = {{
    {"fa-folder", "folder", "Folder", "folder"},
    {"fa-folder-open", "open_folder", "Open folder", "folder"},
    {"fa-box-archive", "archive", "Archive", "archivebox"},
    {"fa-inbox", "inbox", "Inbox", "tray"},
    {"fa-briefcase", "briefcase", "Briefcase", "briefcase"},
    {"fa-user-group", "people", "People", "person.2"},
    {"fa-microphone-lines", "microphone", "Microphone", "mic"},
    {"fa-headphones", "headphones", "Headphones", "headphones"},
    {"fa-video", "video", "Video", "video"},
    {"fa-display", "display", "Display", "display"},
    {"fa-book", "book", "Book", "book.closed"},
    {"fa-bookmark", "bookmark", "Bookmark", "bookmark"},
    {"fa-star", "star", "Star", "star"},
    {"fa-lightbulb", "lightbulb", "Lightbulb", "lightbulb"},
    {"fa-list-check", "checklist", "Checklist", "checklist"},
    {"fa-file-lines", "document", "Document", "doc.text"},
    {"fa-comments", "comments", "Comments", "bubble.left.and.bubble.right"},
    {"fa-chalkboard-user", "presentation", "Presentation", "rectangle.on.rectangle"},
    {"fa-rocket", "launch", "Launch", "paperplane"},
    {"fa-chart-line", "chart", "Chart", "chart.line.uptrend.xyaxis"},
    {"fa-calendar-days", "calendar", "Calendar", "calendar"},
    {"fa-graduation-cap", "education", "Education", "graduationcap"},
    {"fa-heart", "heart", "Heart", "heart"},
    {"fa-flag", "flag", "Flag", "flag"},
    {"fa-tag", "tag", "Tag", "tag"},
    {"fa-bullseye", "target", "Target", "target"},
    {"fa-pen-nib", "writing", "Writing", "pencil.tip"},
    {"fa-flask", "experiment", "Experiment", "atom"},
    {"fa-code", "code", "Code", "chevron.left.forwardslash.chevron.right"},
    {"fa-gear", "settings", "Settings", "gearshape"},
    {"fa-lock", "private", "Private", "lock"},
    {"fa-globe", "global", "Global", "globe"},
}};

// Compares the whole name, case included. The result points into the static table, or is null for
// an unknown name, which callers must check.
const IconEntry *find(const QString &name)
{
    for (const IconEntry &entry : catalogue)
        if (name == QLatin1String(entry.name))
            return &entry;
    return nullptr;
}

} // namespace

const QList<CollectionIcon> &CollectionIcon::all()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<CollectionIcon> icons = [] {
        QList<CollectionIcon> result;
        for (const IconEntry &entry : catalogue)
            result << CollectionIcon{QString::fromLatin1(entry.name)};
        return result;
    }();
    return icons;
}

QString CollectionIcon::systemImageName(const QString &name)
{
    const IconEntry *entry = find(name);
    // "fa-inbox" gives "tray"; a name without a row gives "folder".
    return QString::fromLatin1(entry ? entry->symbol : "folder");
}

QString CollectionIcon::label() const
{
    const IconEntry *entry = find(name);
    if (!entry)
        return name;
    // For "fa-box-archive" the key is "collection.icon.archive" and the text passed with it is
    // "Archive".
    return localizedText(QStringLiteral("collection.icon.") + QLatin1String(entry->labelKey),
                         QString::fromLatin1(entry->label));
}

} // namespace quendel
