#pragma once

#include "workspaceadmin/workspaceadminaction.h"
#include "workspaceadmin/workspaceadminjson.h"

#include <QList>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

namespace quendel {

/// What a page builder reads: the page model's data, the viewer's role as the service reports it,
/// the administered workspace and whether a recording locks the workspace selection.
struct WorkspaceAdminPageInput {
    /// The rows a list shows at first, and how many more each "Show More" adds.
    static constexpr int listPageRows = 50;

    QMap<QString, WorkspaceAdminJSON> data;
    QString role;
    QString workspaceID;
    bool locked = false;
    /// The keys of `data` whose lists the service sent longer than the page model reads.
    QSet<QString> truncatedLists;
    /// The rows each list shows now, by its key in `data`; `listPageRows` for a list not named.
    QHash<QString, int> shownRows;
    /// The first rows of each list that a builder leaves out, by its key: a view adding rows to those
    /// it shows has only the new ones built.
    QHash<QString, int> skippedRows;

    WorkspaceAdminJSON value(const QString &key) const { return data.value(key); }
    /// The entry under `key` when it is an array, else no elements.
    WorkspaceAdminJSON::Elements list(const QString &key) const { return data.value(key).elements(); }
    bool isOwner() const { return role == QLatin1String("owner"); }
    bool isManager() const { return isOwner() || role == QLatin1String("admin"); }
    int rowsShown(const QString &key) const { return shownRows.value(key, listPageRows); }
};

/// A button of a page: it presents `action` in the action form, or does what its kind says. Every
/// member has an initializer, so a button is written with its first few.
struct WorkspaceAdminPageButton {
    enum class Kind { Action, ApplyFilters, LoadOlderEvents, OpenLink };

    QString title;
    WorkspaceAdminAction action;
    bool destructive = false;
    bool enabled = true;
    Kind kind = Kind::Action;
    /// What an OpenLink button opens in the browser.
    QUrl link{};
    /// A symbol shown beside the title.
    QString symbol{};
};

/// A picker of the page bound to one of the page model's filters.
struct WorkspaceAdminPagePicker {
    enum class Filter { Event, Actor, Target };

    QString title;
    Filter filter;
    /// (value, label) pairs; the first one's value is empty ("All …").
    QList<QPair<QString, QString>> choices;
    QString current;
};

/// One row of a page: a labelled value ("Name" … "Acme"), or an entry with its caption and buttons.
struct WorkspaceAdminPageRow {
    /// The label of a labelled row, or the entry's first line.
    QString title;
    /// The value of a labelled row.
    QString value;
    /// The caption lines under an entry's title.
    QStringList captions;
    /// (label, value) lines whose value the user can select and copy (a DNS record's name and
    /// value); an empty label shows the value alone.
    QList<QPair<QString, QString>> selectable;
    QList<WorkspaceAdminPageButton> buttons;
    /// The entry's identity (object names of its buttons end with it).
    QString id;
    bool labelled = false;
};

/// One section of a page: a header, its buttons above the rows, rows, and notes in the secondary colour.
struct WorkspaceAdminPageSection {
    QString header;
    QList<WorkspaceAdminPagePicker> pickers;
    QList<WorkspaceAdminPageButton> buttons;
    QList<WorkspaceAdminPageRow> rows;
    QStringList notes;
    /// The buttons follow the rows instead of leading them.
    bool buttonsBelowRows = false;
    /// The notes lead the section instead of closing it.
    bool notesFirst = false;
    /// The key in the page's data of the list whose first entries are the rows; empty when none.
    QString list;
    /// The list holds more entries than the rows show: "Show More" follows them.
    bool moreRows = false;
};

using WorkspaceAdminPageContent = QList<WorkspaceAdminPageSection>;

/// "owner" → "Owner", "pending review" → "Pending Review": each word's first letter in upper case,
/// the rest in lower case, with the current locale's rules.
QString capitalizedWords(const QString &text);

/// A labelled row.
WorkspaceAdminPageRow labelledRow(const QString &label, const QString &value);

/// The entries of the list under `key` that its section shows now: the first `rowsShown(key)`.
WorkspaceAdminJSON::Elements shownEntries(const WorkspaceAdminPageInput &input, const QString &key);

/// Makes `section` the list `key`'s: "Show More" after its rows while the list holds more entries,
/// and, when the service sent more than were read, the note `truncatedNote` (an English text and its
/// key, whose %@ takes the number read).
void pageListSection(WorkspaceAdminPageSection &section, const WorkspaceAdminPageInput &input, const QString &key,
                     const QString &truncatedNote);

} // namespace quendel
