/*
 * Turns a workspace's audit data into two page sections: a filter form and a list of events.
 * build() indexes the member names by identifier, fills the pickers from two fixed tables and the
 * member list, then makes one row per entry, resolving identifiers to names where it can. The
 * filter arguments only go into the pickers; the events are shown as the input holds them, without
 * filtering here. Apart from the constant tables nothing is kept between calls, so the page has to
 * be built again when its input changes.
 */
#include "workspaceadmin/auditpage.h"

#include "core/localizedtext.h"
#include "workspaceadmin/admindatetext.h"

#include <QHash>

namespace quendel::auditpage {

// Pairs each event type with its English label, which is localized on use. The table serves both
// the event picker, in this order, and the row titles, so the two share their wording. The array
// size has to follow the rows: too many do not compile, while too few leave null pointers at the
// end.
const std::array<std::pair<const char *, const char *>, 25> &auditEventTypes()
{
    static const std::array<std::pair<const char *, const char *>, 25> types{{
        {"workspace.organization.created", "Organization created"},
        {"workspace.organization.deleted", "Organization deleted"},
        {"workspace.ownership.transferred", "Ownership transferred"},
        {"workspace.member.joined", "Member joined"},
        {"workspace.member.left", "Member left"},
        {"workspace.member.removed", "Member removed"},
        {"workspace.member.role_changed", "Member role changed"},
        {"workspace.invitation.created", "Invitation created"},
        {"workspace.invitation.resent", "Invitation resent"},
        {"workspace.invitation.revoked", "Invitation revoked"},
        {"workspace.invitation.accepted", "Invitation accepted"},
        {"workspace.domain.created", "Domain claim created"},
        {"workspace.domain.verified", "Domain verified"},
        {"workspace.domain.verification_failed", "Domain verification failed"},
        {"workspace.domain.challenge_regenerated", "Domain challenge regenerated"},
        {"workspace.domain.autojoin_changed", "Domain autojoin changed"},
        {"workspace.domain.deleted", "Domain claim removed"},
        {"workspace.defaults.updated", "Processing defaults updated"},
        {"workspace.sharing.default_changed", "Sharing default changed"},
        {"workspace.sharing.choice_changed", "Collection sharing changed"},
        {"workspace.sharing.choice_cleared", "Collection sharing reset"},
        {"workspace.content.trashed", "Content moved to trash"},
        {"workspace.content.restored", "Content restored"},
        {"workspace.content.deleted_permanently", "Content permanently deleted"},
        {"workspace.content.purged_automatically", "Content automatically purged"},
    }};
    return types;
}

// These are the raw values the target picker offers, in this order; their labels come from
// targetTypeTitle(). As above, the array size must match the number of entries.
const std::array<const char *, 7> &auditTargetTypes()
{
    static const std::array<const char *, 7> types{
        "workspace", "user", "invitation", "domain", "collection", "transcript", "personal_workspace"};
    return types;
}

QString humanizedEventType(const QString &type)
{
    QString text = type;
    // The prefix has to go while its dot is still there. "workspace.member.role_changed" becomes
    // "member.role_changed", then "member · role_changed", then "member · role changed", and is
    // capitalized last.
    text.remove(QStringLiteral("workspace."));
    text.replace(QLatin1Char('.'), QStringLiteral(" \u00B7 "));
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return capitalizedWords(text);
}

namespace {

// The picker's wording for a known event type; the humanised type for one the table does not know.
QString eventTitle(const QString &type)
{
    for (const auto &[known, label] : auditEventTypes()) {
        if (type == QLatin1String(known))
            return localizedEnglishText(label);
    }
    return humanizedEventType(type);
}

QString targetTypeTitle(const QString &type)
{
    // The copy is needed because replace() changes the string in place. "personal_workspace"
    // reaches capitalizedWords() as "personal workspace", so both words are seen.
    return capitalizedWords(QString(type).replace(QLatin1Char('_'), QLatin1Char(' ')));
}

// The members' names by their identifiers, the first member of an identifier winning: looked up
// once per event row, so a page of events costs no walk through the members.
QHash<QString, QString> memberNames(const WorkspaceAdminJSON::Elements &members)
{
    QHash<QString, QString> names;
    names.reserve(qsizetype(members.size()));
    for (const WorkspaceAdminJSON &member : members) {
        const QString id = member.id();
        // QHash::insert() overwrites an existing value, so this check is what keeps the first
        // member's name.
        if (!names.contains(id))
            names.insert(id, member.memberDisplayName());
    }
    return names;
}

// The member's name for a person, the workspace's name for this workspace; other targets (an
// invitation, a domain, a transcript) have no name here and keep their identifier.
QString targetText(const WorkspaceAdminPageInput &input, const QHash<QString, QString> &names, const QString &type,
                   const QString &identifier)
{
    if (type == QLatin1String("user")) {
        // A user who is not in the member list, for example one who has since been removed, falls
        // through to the plain identifier at the end.
        if (const auto name = names.constFind(identifier); name != names.cend())
            return *name;
    }
    // The input holds the name of its own workspace only, so the identifier must match before that
    // name is used. An empty name also falls back to the identifier, which keeps the row from
    // ending in a blank.
    if (type == QLatin1String("workspace") && identifier == input.workspaceID) {
        const QString name = input.value(QStringLiteral("workspace")).lookup(QStringLiteral("name")).displayText();
        if (!name.isEmpty())
            return name;
    }
    return identifier;
}

} // namespace

WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input, const QString &eventFilter,
                                const QString &actorFilter, const QString &targetFilter, bool loading)
{
    const WorkspaceAdminJSON::Elements members = input.list(QStringLiteral("members"));
    const QHash<QString, QString> names = memberNames(members);

    WorkspaceAdminPageSection filters;
    filters.header = localizedEnglishText("Filters");
    WorkspaceAdminPagePicker event{localizedEnglishText("Event"), WorkspaceAdminPagePicker::Filter::Event, {}, eventFilter};
    // The empty value belongs to "All events", so an empty eventFilter corresponds to this first
    // choice. The actor and target pickers follow the same pattern.
    event.choices.append({QString(), localizedEnglishText("All events")});
    for (const auto &[type, label] : auditEventTypes())
        event.choices.append({QString::fromLatin1(type), localizedEnglishText(label)});
    WorkspaceAdminPagePicker actor{localizedEnglishText("Actor"), WorkspaceAdminPagePicker::Filter::Actor, {}, actorFilter};
    actor.choices.append({QString(), localizedEnglishText("All actors")});
    for (const WorkspaceAdminJSON &member : members)
        actor.choices.append({member.id(), member.memberDisplayName()});
    WorkspaceAdminPagePicker target{localizedEnglishText("Target"), WorkspaceAdminPagePicker::Filter::Target, {}, targetFilter};
    target.choices.append({QString(), localizedEnglishText("All targets")});
    for (const char *type : auditTargetTypes())
        target.choices.append({QString::fromLatin1(type), targetTypeTitle(QString::fromLatin1(type))});
    // The pickers are copied here, so their choices must be complete by this point.
    filters.pickers = {event, actor, target};
    WorkspaceAdminPageButton apply;
    apply.title = localizedEnglishText("Apply Filters");
    apply.kind = WorkspaceAdminPageButton::Kind::ApplyFilters;
    filters.buttons.append(apply);
    filters.buttonsBelowRows = true;

    WorkspaceAdminPageSection events;
    events.header = localizedEnglishText("Events");
    const WorkspaceAdminJSON audit = input.value(QStringLiteral("audit"));
    const WorkspaceAdminJSON::Elements entries = audit.lookup(QStringLiteral("events")).elements();
    if (entries.empty())
        events.notes.append(localizedEnglishText("No events match these filters."));
    for (const WorkspaceAdminJSON &entry : entries) {
        WorkspaceAdminPageRow row;
        row.id = entry.id();
        row.title = eventTitle(entry.lookup(QStringLiteral("event_type")).displayText());
        const WorkspaceAdminJSON createdAt = entry.lookup(QStringLiteral("created_at"));
        // A missing, non-numeric, zero or negative time leaves the row without a date instead of
        // showing one around 1970. The value is read as seconds, so a wire text of "1700000000"
        // gives a date in November 2023.
        if (createdAt.kind() == WorkspaceAdminJSON::Kind::Number && createdAt.wireText().toDouble() > 0)
            row.captions.append(adminDateText(createdAt.wireText().toDouble()));
        const QString actorID = entry.lookup(QStringLiteral("actor_user_uuid")).displayText();
        // The empty check keeps an entry without an actor from matching a member stored under an
        // empty identifier. An actor who is not in the member list gets no caption at all, unlike
        // a target, which falls back to its identifier.
        if (const auto actorName = names.constFind(actorID); !actorID.isEmpty() && actorName != names.cend())
            row.captions.append(*actorName);
        const QString targetType = entry.lookup(QStringLiteral("target_type")).displayText();
        // An "invitation" target with identifier "abc" gives the invitation title followed by ":
        // abc", since targetText() has no name for it. Without a target type the whole line is
        // left out, even if an identifier is present.
        if (!targetType.isEmpty())
            row.selectable.append({QString(), targetTypeTitle(targetType) + QStringLiteral(": ")
                                                  + targetText(input, names, targetType,
                                                               entry.lookup(QStringLiteral("target_identifier")).displayText())});
        events.rows.append(row);
    }
    // A non-empty cursor is taken as the sign that older events remain; without one the button
    // does not appear.
    if (!audit.lookup(QStringLiteral("next_cursor")).displayText().isEmpty()) {
        WorkspaceAdminPageButton older;
        older.title = localizedEnglishText("Load Older Events");
        older.kind = WorkspaceAdminPageButton::Kind::LoadOlderEvents;
        // While a load is running the button stays in place but is disabled, so the same older
        // page is not requested twice.
        older.enabled = !loading;
        events.buttons.append(older);
        events.buttonsBelowRows = true;
    }
    return {filters, events};
}

} // namespace quendel::auditpage
