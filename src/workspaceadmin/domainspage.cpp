/*
 * Lists a workspace's domain claims and builds the requests that add, verify, re-challenge, change
 * or remove one. Each claim becomes a row with its status and TXT record, and the action functions
 * attach their requests to the row's buttons. All paths start from domainsPath, and those for a
 * single claim go through claimPath, which needs the claim's id. Which buttons a row gets depends
 * on that id and on the verification status.
 */
#include "workspaceadmin/domainspage.h"

#include "api/apiurl.h"
#include "core/localizedtext.h"

namespace quendel::domainspage {

namespace {

// `rest` is appended unchanged, so it must begin with a slash and have its variable parts encoded
// already. The workspace id is passed through pathSegment here.
QString domainsPath(const WorkspaceAdminPageInput &input, const QString &rest = {})
{
    return QStringLiteral("workspaces/") + pathSegment(input.workspaceID) + QStringLiteral("/domains") + rest;
}

// Encodes the claim's id before handing it on. For workspace "w1", claim "c1" and rest "/verify"
// the result is "workspaces/w1/domains/c1/verify". An empty id would leave that segment empty,
// which is why build offers these actions only for claims with an id.
QString claimPath(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &claim, const QString &rest = {})
{
    return domainsPath(input, QStringLiteral("/") + pathSegment(claim.id()) + rest);
}

QString domainOf(const WorkspaceAdminJSON &claim)
{
    return claim.lookup(QStringLiteral("domain")).displayText();
}

// Shared by the three POST actions. `message` and `path` are taken by value and moved into the
// action, so callers can pass temporaries without a further copy.
WorkspaceAdminAction post(const char *title, QString message, QString path)
{
    WorkspaceAdminAction action;
    action.title = QString::fromLatin1(title);
    // These add or check something; the button says so rather than "Save".
    action.submitTitle = action.title;
    action.message = std::move(message);
    action.method = "POST";
    action.path = std::move(path);
    return action;
}

} // namespace

// The sole action here that asks for text. It posts to the collection path because the claim, and
// so its id, does not exist yet.
WorkspaceAdminAction addDomainAction(const WorkspaceAdminPageInput &input)
{
    WorkspaceAdminAction action =
        post("Add Domain", QStringLiteral("Add the DNS TXT record shown after saving to prove ownership."), domainsPath(input));
    WorkspaceAdminField domain;
    domain.id = QStringLiteral("domain");
    domain.title = QStringLiteral("Company domain");
    domain.required = true;
    action.fields = {domain};
    return action;
}

// Has no fields; the domain name serves as the message, so the user can see which claim is being
// checked.
WorkspaceAdminAction verifyAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &claim)
{
    return post("Verify DNS", domainOf(claim), claimPath(input, claim, QStringLiteral("/verify")));
}

// Posts to the claim's "/challenge" path. The message matters because the TXT record published
// earlier has to be replaced before the next verification.
WorkspaceAdminAction newTxtValueAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &claim)
{
    return post("New TXT Value",
                QStringLiteral("Replace the previous TXT record with the new value before verifying again."),
                claimPath(input, claim, QStringLiteral("/challenge")));
}

WorkspaceAdminAction changeAutojoinAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &claim)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Change Auto-join");
    action.message = QStringLiteral("New accounts with verified email addresses on this domain can join automatically, "
                                    "within the three-organization limit.");
    action.method = "PATCH";
    action.path = claimPath(input, claim, QStringLiteral("/autojoin"));
    WorkspaceAdminField enabled;
    enabled.id = QStringLiteral("enabled");
    enabled.title = QStringLiteral("Auto-join");
    // The form opens on the present state. Anything but true, a missing value included, counts as
    // off, just as in the row's caption in build.
    enabled.value = claim.lookup(QStringLiteral("autojoin_enabled")).isTrue() ? QStringLiteral("__on__") : QStringLiteral("__off__");
    enabled.choices = {{QStringLiteral("__off__"), QStringLiteral("Off")}, {QStringLiteral("__on__"), QStringLiteral("On")}};
    enabled.required = true;
    action.fields = {enabled};
    return action;
}

// Sends DELETE to the claim's own path, with no suffix, and names the domain in the message so
// that the right one is confirmed.
WorkspaceAdminAction removeDomainAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &claim)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Remove Domain");
    action.message = domainOf(claim);
    action.method = "DELETE";
    action.path = claimPath(input, claim);
    action.destructive = true;
    return action;
}

WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input)
{
    WorkspaceAdminPageSection section;
    section.header = localizedEnglishText("Verified Domains");
    section.buttons.append({localizedEnglishText("Add Domain"), addDomainAction(input)});
    const WorkspaceAdminJSON::Elements claims = input.list(QStringLiteral("domains"));
    // Tests the full list, not the entries shown, so the note means that the workspace has no
    // claims at all.
    if (claims.empty())
        section.notes.append(localizedEnglishText("No domains"));
    // Rows come from shownEntries, which may differ from the full list. The same list name is
    // given to pageListSection below, and the two must agree.
    for (const WorkspaceAdminJSON &claim : shownEntries(input, QStringLiteral("domains"))) {
        WorkspaceAdminPageRow row;
        row.id = claim.id();
        row.title = domainOf(claim);
        // Kept as the service sends it, because the comparison with "verified" below needs the raw
        // word; the caption gets the capitalized form.
        const QString status = claim.lookup(QStringLiteral("verification_status")).displayText();
        const WorkspaceAdminJSON record = claim.lookup(QStringLiteral("dns_record"));
        row.captions = {capitalizedWords(status),
                        localizedEnglishText("Auto-join") + QStringLiteral(": ")
                            + (claim.lookup(QStringLiteral("autojoin_enabled")).isTrue() ? localizedEnglishText("On")
                                                                                         : localizedEnglishText("Off"))};
        row.selectable = {{localizedEnglishText("TXT name"), record.lookup(QStringLiteral("name")).displayText()},
                          {localizedEnglishText("TXT value"), record.lookup(QStringLiteral("value")).displayText()}};
        // Every one of these requests carries the claim's id in its path, so a claim without one
        // is listed but gets no buttons.
        if (!row.id.isEmpty()) {
            row.buttons.append({localizedEnglishText("Verify DNS"), verifyAction(input, claim)});
            row.buttons.append({localizedEnglishText("New TXT Value"), newTxtValueAction(input, claim)});
            // Auto-join relies on the domain being proven, so a claim in any other state does not
            // offer the change. The caption still shows its current setting.
            if (status == QLatin1String("verified"))
                row.buttons.append({localizedEnglishText("Change Auto-join"), changeAutojoinAction(input, claim)});
            row.buttons.append({localizedEnglishText("Remove Domain"), removeDomainAction(input, claim), true});
        }
        section.rows.append(row);
    }
    pageListSection(section, input, QStringLiteral("domains"), QStringLiteral("Only the first %@ domains are listed here."));
    return {section};
}

} // namespace quendel::domainspage
