/*
 * Loads the data behind one administration page and sends the changes a user makes there. A load
 * reads the workspace first to learn the viewer's role, then makes the page's own requests one
 * after another into a local map, which replaces the model's data only when all of them succeeded.
 * A submit sends one request, refreshes the workspace store after a success, and reloads the page.
 * The model can be destroyed while a request is pending, so code that resumes checks a guarded
 * pointer before it touches members. Replies are cut to a bounded number of entries as they are
 * read.
 */
#include "workspaceadmin/workspaceadminpagemodel.h"

#include "api/apiclient.h"
#include "api/apierror.h"
#include "api/apiurl.h"
#include "api/json/jsonparser.h"
#include "core/error.h"
#include "session/workspacestore.h"
#include "workspaceadmin/listingcut.h"
#include "workspaceadmin/workspaceadminerror.h"

#include <QPointer>

namespace quendel {

namespace {

// Compared with the service code of a failed request to tell a saved invitation from a real
// failure.
const QString invitationDeliveryFailedCode = QStringLiteral("invitation_email_delivery_failed");

// The personal workspace's identifier, or none while the store has no such workspace. The model
// uses it to recognize the signed-in account.
std::optional<QString> personalOf(const WorkspaceStore &store)
{
    if (const auto personal = store.personalWorkspace())
        return personal->uuid;
    return std::nullopt;
}

// `object` with `key` set to `value`.
WorkspaceAdminJSON withMember(const WorkspaceAdminJSON &object, const QString &key, const WorkspaceAdminJSON &value)
{
    WorkspaceAdminBody members;
    for (const auto &[name, member] : object.entries())
        members.insert(name, member);
    members.insert(key, value);
    return WorkspaceAdminJSON::object(members);
}

// This size and the next are each used twice: as the limit sent in the request and as the cut
// applied to the reply, so the two cannot drift apart.
constexpr std::size_t auditPageSize = 50;
constexpr std::size_t trashPageSize = 100;
// The most entries of any other list or object of a reply that are read: far above what the pages
// show, so only an outsized reply is cut.
constexpr std::size_t entryLimit = 1000;

/// An administration reply with its lists and objects cut to their first entries: the lists directly
/// inside the root object (a listing's entries) to `Listed` before the text is parsed, every other one
/// to `entryLimit` while it is decoded. A reply of any size costs the window no more than those entries.
template <std::size_t Listed>
struct BoundedReply {
    WorkspaceAdminJSON value;

    static BoundedReply decodeBytes(const QByteArray &bytes)
    {
        // The document stays in a local variable because decoding reads from its root. The text is
        // cut before parsing, so entries past the limit are never turned into JSON values.
        const JsonDocument document = parseJson(cutListings(bytes, Listed));
        return {WorkspaceAdminJSON::decode(document.root(), Listed, entryLimit)};
    }
    static BoundedReply fromEmptySuccessBody() { return {}; }
};

} // namespace

// The API client parses a reply before its record reads it; these replies are cut in their text first.
template <>
BoundedReply<auditPageSize> decodeJson<BoundedReply<auditPageSize>>(const QByteArray &bytes, KeyDecoding)
{
    // Each limit makes a separate reply type, and each type needs its own specialization, declared
    // before the first request that uses it. Without one, a request would use the general decoder
    // and parse the whole text.
    return BoundedReply<auditPageSize>::decodeBytes(bytes);
}

template <>
BoundedReply<trashPageSize> decodeJson<BoundedReply<trashPageSize>>(const QByteArray &bytes, KeyDecoding)
{
    return BoundedReply<trashPageSize>::decodeBytes(bytes);
}

template <>
BoundedReply<entryLimit> decodeJson<BoundedReply<entryLimit>>(const QByteArray &bytes, KeyDecoding)
{
    return BoundedReply<entryLimit>::decodeBytes(bytes);
}

// The four limits must stay different numbers: if listedEntryLimit + 1 became 50, 100 or 1000,
// this would define an existing specialization again and not compile.
template <>
BoundedReply<WorkspaceAdminPageModel::listedEntryLimit + 1>
decodeJson<BoundedReply<WorkspaceAdminPageModel::listedEntryLimit + 1>>(const QByteArray &bytes, KeyDecoding)
{
    return BoundedReply<WorkspaceAdminPageModel::listedEntryLimit + 1>::decodeBytes(bytes);
}

namespace {

// Tells whether the invitation was stored although its mail could not be sent. Status, path ending
// and service code must all match, so a 502 from another action, or one with another code, remains
// an ordinary failure.
bool isInvitationSavedFailure(const std::exception_ptr &failure, const QString &path)
{
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &error) {
        return error.isServerError() && error.statusCode() == 502 && path.endsWith(QLatin1String("/invitations"))
            && error.serviceCode() == invitationDeliveryFailedCode;
    } catch (...) {
        return false;
    }
}

// Rethrows the stored exception to reach its type. Anything not derived from std::exception gives
// a null string, which load() and submit() still set as an error, only without text.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return errorText(error);
    } catch (...) {
        return QString();
    }
}

} // namespace

// Remembers which account was signed in at construction; later calls compare against it. The API
// client and the store are held by reference and must outlive the model. Nothing is requested
// until load() or submit() is called.
WorkspaceAdminPageModel::WorkspaceAdminPageModel(QString workspaceID, WorkspaceAdminPage page, APIClient &api,
                                                 WorkspaceStore &store, QObject *parent)
    : QObject(parent)
    , m_workspaceID(std::move(workspaceID))
    , m_page(page)
    , m_api(api)
    , m_store(store)
    , m_accountWorkspaceID(personalOf(store))
{
}

WorkspaceAdminPageModel::~WorkspaceAdminPageModel() = default;

// Only stores the choice and announces it; the audit read of a later load() sends it. Setting the
// same value again emits nothing, so a picker that writes back what it shows starts no loop. The
// other two filters work alike.
void WorkspaceAdminPageModel::setEventFilter(const QString &filter)
{
    if (m_eventFilter == filter)
        return;
    m_eventFilter = filter;
    Q_EMIT filtersChanged();
}

void WorkspaceAdminPageModel::setActorFilter(const QString &filter)
{
    if (m_actorFilter == filter)
        return;
    m_actorFilter = filter;
    Q_EMIT filtersChanged();
}

void WorkspaceAdminPageModel::setTargetFilter(const QString &filter)
{
    if (m_targetFilter == filter)
        return;
    m_targetFilter = filter;
    Q_EMIT filtersChanged();
}

// Comes from the last published data, not from a load still running. loadPage() therefore works
// out the role from its own fresh reply.
QString WorkspaceAdminPageModel::role() const
{
    return value(QStringLiteral("workspace")).lookup(QStringLiteral("role")).displayText();
}

bool WorkspaceAdminPageModel::isManager() const
{
    const QString current = role();
    return current == QLatin1String("owner") || current == QLatin1String("admin");
}

WorkspaceAdminJSON WorkspaceAdminPageModel::value(const QString &key) const
{
    return m_data.value(key);
}

std::optional<QString> WorkspaceAdminPageModel::personalWorkspaceID() const
{
    return personalOf(m_store);
}

// Two absent identifiers count as equal. If there was no personal workspace at construction and
// one appears later, the account counts as changed.
bool WorkspaceAdminPageModel::sameAccount() const
{
    return personalWorkspaceID() == m_accountWorkspaceID;
}

bool WorkspaceAdminPageModel::workspaceListed() const
{
    for (const QuendelWorkspace &workspace : m_store.workspaces()) {
        if (workspace.uuid == m_workspaceID)
            return true;
    }
    return false;
}

void WorkspaceAdminPageModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void WorkspaceAdminPageModel::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged();
}

// The new value is stored before the signal, so a handler that asks for the error sees the current
// one. Passing no value clears it.
void WorkspaceAdminPageModel::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

// `rest` brings its own leading slash: "/members" gives the workspace's member list, and an empty
// rest the workspace itself.
QString WorkspaceAdminPageModel::workspacePath(const QString &rest) const
{
    return QStringLiteral("workspaces/") + pathSegment(m_workspaceID) + rest;
}

QCoro::Task<WorkspaceAdminJSON> WorkspaceAdminPageModel::get(QString path, QueryItems query,
                                                             std::optional<QString> workspace,
                                                             CancellationToken cancellation)
{
    auto task = m_api.request<BoundedReply<entryLimit>>(
        readRequest(std::move(path), std::move(query), std::move(workspace), cancellation));
    // No member is touched after the wait, so this needs no check that the model still exists.
    co_return (co_await std::move(task)).value;
}

// `next` and `truncated` belong to the waiting load() and outlive this call even when the model
// does not. They are written only after the reply has arrived, so a failed request leaves both as
// they were.
QCoro::Task<void> WorkspaceAdminPageModel::readList(Data &next, QSet<QString> &truncated, QString path, QString key,
                                                    CancellationToken cancellation)
{
    // One entry more than is kept tells whether the service listed more.
    auto task = m_api.request<BoundedReply<listedEntryLimit + 1>>(readRequest(std::move(path), {}, {}, std::move(cancellation)));
    const WorkspaceAdminJSON list = (co_await std::move(task)).value.lookup(key);
    const WorkspaceAdminJSON::Elements &entries = list.elements();
    // A list of exactly listedEntryLimit entries is complete and kept whole. One more entry means
    // the service had more: the extra one is dropped and the key is marked for the page's note.
    if (entries.size() <= listedEntryLimit) {
        next.insert(key, list);
        co_return;
    }
    next.insert(key, WorkspaceAdminJSON::array(WorkspaceAdminJSON::Elements(
                         entries.begin(), entries.begin() + std::ptrdiff_t(listedEntryLimit))));
    truncated.insert(key);
}

APIRequest WorkspaceAdminPageModel::readRequest(QString path, QueryItems query, std::optional<QString> workspace,
                                                CancellationToken cancellation) const
{
    APIRequest request;
    request.method = QByteArrayLiteral("GET");
    request.path = std::move(path);
    request.queryItems = std::move(query);
    request.retryOn401 = true;
    // Without a workspace of its own, a request runs in the administered one; the Sharing page
    // passes the personal workspace instead.
    request.workspaceUUID = workspace.value_or(m_workspaceID);
    request.cancellation = std::move(cancellation);
    return request;
}

// Failures do not leave this method: they end up as the model's error text, and cancellations end
// silently. A call made while another load is running returns at once without reading anything.
QCoro::Task<void> WorkspaceAdminPageModel::load(bool appending, CancellationToken cancellation)
{
    if (m_loading)
        co_return;
    setLoading(true);
    setError(std::nullopt);
    // Numbers this load. Once the page's reads are done, data, error text and the end of loading
    // are applied only if this number is still the newest.
    const qint64 revision = ++m_revision;
    // Lives in the coroutine's own frame, so it can still be tested after a wait during which the
    // model was destroyed.
    QPointer<WorkspaceAdminPageModel> self(this);
    std::exception_ptr failure;
    Data next;
    QSet<QString> truncated;
    try {
        auto workspaceTask = get(workspacePath(), {}, std::nullopt, cancellation);
        const WorkspaceAdminJSON reply = co_await std::move(workspaceTask);
        if (!self)
            co_return;
        // The account or the workspace list may have changed during the wait. Ending as a
        // cancellation leaves the old data in place and shows no error.
        if (!sameAccount() || !workspaceListed() || cancellation.isCancelled())
            throw CancellationError();
        next.insert(QStringLiteral("workspace"), reply.lookup(QStringLiteral("workspace")));
        const QString viewerRole =
            next.value(QStringLiteral("workspace")).lookup(QStringLiteral("role")).displayText();
        const bool manager = viewerRole == QLatin1String("owner") || viewerRole == QLatin1String("admin");
        // A viewer without the needed role gets only the workspace entry published, so role() is
        // up to date, and the page's own requests are never sent. Old entries and cut marks
        // disappear with it.
        if (workspaceadminpage::requiresManager(m_page) && !manager) {
            m_data = next;
            m_truncatedLists.clear();
            Q_EMIT dataChanged();
            throw WorkspaceAdminError::unavailable();
        }
        // Fills the local map, so a request that fails halfway leaves the data already shown
        // untouched.
        auto pageTask = loadPage(next, truncated, cancellation, appending);
        co_await std::move(pageTask);
        if (!self)
            co_return;
        // If any of these no longer holds, the result is dropped without an error and the previous
        // data stays.
        if (sameAccount() && m_revision == revision && !cancellation.isCancelled() && workspaceListed()) {
            m_data = next;
            m_truncatedLists = truncated;
            Q_EMIT dataChanged();
        }
    } catch (...) {
        // Kept for later, so that the check for a destroyed model comes before any member is used
        // to report it.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && m_revision == revision && !isCancellation(failure))
        setError(failureText(failure));
    // Loading ends last, after data and error are set, so a handler of loadingChanged finds the
    // final state.
    if (m_revision == revision)
        setLoading(false);
}

// Adds the page's own reads to `next`, one after another. Throws the cancellation error when the
// model went away meanwhile.
QCoro::Task<void> WorkspaceAdminPageModel::loadPage(Data &next, QSet<QString> &truncated, CancellationToken cancellation,
                                                    bool appending)
{
    QPointer<WorkspaceAdminPageModel> self(this);
    // Captures by reference, which works because these lambdas are plain functions that return a
    // task and are called only while this coroutine's frame exists.
    const auto read = [&](QString path, QueryItems query = {}, std::optional<QString> workspace = {}) {
        return get(std::move(path), std::move(query), std::move(workspace), cancellation);
    };
    // Throws rather than returns, which leaves every branch of the switch at once; load() catches
    // it, finds the model gone and stops. It must run after a wait and before the next use of a
    // member, such as in workspacePath().
    const auto ensureAlive = [&self]() {
        if (!self)
            throw CancellationError();
    };
    // Read from `next`, because m_data still holds the previous load's role, or none on the first
    // load.
    const bool manager = [&] {
        const QString viewerRole =
            next.value(QStringLiteral("workspace")).lookup(QStringLiteral("role")).displayText();
        return viewerRole == QLatin1String("owner") || viewerRole == QLatin1String("admin");
    }();
    const QString members = QStringLiteral("members");
    const auto readMembers = [&]() { return readList(next, truncated, workspacePath(QStringLiteral("/members")), members, cancellation); };

    switch (m_page) {
    case WorkspaceAdminPage::General: {
        auto task = readMembers();
        co_await std::move(task);
        break;
    }
    case WorkspaceAdminPage::People: {
        auto task = readMembers();
        co_await std::move(task);
        ensureAlive();
        // Other viewers get no invitations request, so the "invitations" key is absent from their
        // data.
        if (manager) {
            auto invitations = readList(next, truncated, workspacePath(QStringLiteral("/invitations")),
                                        QStringLiteral("invitations"), cancellation);
            co_await std::move(invitations);
        }
        break;
    }
    case WorkspaceAdminPage::Automation: {
        // The reply is stored whole, while the second request contributes only the language list
        // inside its options.
        auto overrides = read(workspacePath(QStringLiteral("/member-overrides")));
        next.insert(QStringLiteral("automation"), co_await std::move(overrides));
        ensureAlive();
        auto settings = read(QStringLiteral("settings"));
        next.insert(QStringLiteral("languages"),
                    (co_await std::move(settings)).lookup(QStringLiteral("options")).lookup(QStringLiteral("languages")));
        break;
    }
    case WorkspaceAdminPage::Sharing: {
        // Collections belong to the personal workspace, so these requests run there and name the
        // organization in the query. Without a personal workspace the page is unavailable.
        const std::optional<QString> personal = personalWorkspaceID();
        if (!personal)
            throw WorkspaceAdminError::unavailable();
        const QueryItems organization{{QStringLiteral("organization_workspace_uuid"), m_workspaceID}};
        auto sharingDefault = read(QStringLiteral("collections/sharing-default"), organization, personal);
        next.insert(QStringLiteral("sharing_default"),
                    (co_await std::move(sharingDefault)).lookup(QStringLiteral("sharing_default")));
        ensureAlive();
        auto collectionsTask = read(QStringLiteral("collections"), {}, personal);
        const WorkspaceAdminJSON collections = (co_await std::move(collectionsTask)).lookup(QStringLiteral("collections"));
        ensureAlive();
        WorkspaceAdminJSON::Elements withSharing;
        // One request per collection, each waiting for the one before. With 20 identified
        // collections a load makes 23 requests: workspace, default, list and 20 sharing states. A
        // single failure abandons the whole load.
        for (const WorkspaceAdminJSON &collection : collections.elements()) {
            const QString id = collection.id();
            WorkspaceAdminJSON sharing;
            // A collection without an identifier cannot be asked about.
            if (!id.isEmpty()) {
                auto sharingTask = read(QStringLiteral("collections/") + pathSegment(id) + QStringLiteral("/sharing"),
                                        organization, personal);
                sharing = (co_await std::move(sharingTask)).lookup(QStringLiteral("sharing"));
                ensureAlive();
            }
            // An entry that is not an object is replaced by an empty one, so each listed entry
            // yields exactly one object with a "sharing" member, in the same order.
            withSharing.push_back(withMember(collection.isObject() ? collection : WorkspaceAdminJSON::object({}),
                                             QStringLiteral("sharing"), sharing));
        }
        next.insert(QStringLiteral("collections"), WorkspaceAdminJSON::array(std::move(withSharing)));
        break;
    }
    case WorkspaceAdminPage::Domains: {
        auto task = readList(next, truncated, workspacePath(QStringLiteral("/domains")), QStringLiteral("domains"),
                             cancellation);
        co_await std::move(task);
        break;
    }
    case WorkspaceAdminPage::Audit: {
        auto membersTask = readMembers();
        co_await std::move(membersTask);
        ensureAlive();
        const QStringList filters{m_eventFilter, m_actorFilter, m_targetFilter};
        // Older events are appended only while the chosen filters equal the applied ones.
        // Otherwise the request carries no cursor and its reply replaces the events, since a
        // cursor belongs to the listing it came from.
        const bool appendingApplies = appending && m_appliedFilters == filters;
        QueryItems query{{QStringLiteral("limit"), QString::number(auditPageSize)}};
        const char *filterNames[] = {"event_type", "actor_user_uuid", "target_type"};
        // Names and filters are paired by position, so both lists must keep the same order. Empty
        // filters are left out: with only the actor set to "u1", the query is limit=50 and
        // actor_user_uuid=u1.
        for (int index = 0; index < 3; ++index) {
            if (!filters.at(index).isEmpty())
                query.append({QString::fromLatin1(filterNames[index]), filters.at(index)});
        }
        // Taken before the request, so the cursor sent and the events extended below come from the
        // same earlier reply.
        const WorkspaceAdminJSON current = m_data.value(QStringLiteral("audit"));
        if (appendingApplies)
            query.append({QStringLiteral("cursor"), current.lookup(QStringLiteral("next_cursor")).wireText()});
        auto eventsTask = m_api.request<BoundedReply<auditPageSize>>(
            readRequest(workspacePath(QStringLiteral("/audit-events")), query, {}, cancellation));
        const WorkspaceAdminJSON reply = (co_await std::move(eventsTask)).value;
        ensureAlive();
        WorkspaceAdminJSON audit = reply.isObject() ? reply : WorkspaceAdminJSON::object({});
        const WorkspaceAdminJSON page = audit.lookup(QStringLiteral("events"));
        // The old events come first and the new ones follow, 50 and 50 making 100. The other
        // members are the new reply's, so its next_cursor replaces the one just used.
        if (appendingApplies) {
            WorkspaceAdminJSON::Elements events = current.lookup(QStringLiteral("events")).elements();
            for (const WorkspaceAdminJSON &event : page.elements())
                events.push_back(event);
            audit = withMember(audit, QStringLiteral("events"), WorkspaceAdminJSON::array(std::move(events)));
        } else if (page.isArray()) {
            audit = withMember(audit, QStringLiteral("events"), page);
        }
        next.insert(QStringLiteral("audit"), audit);
        m_appliedFilters = QStringList{m_eventFilter, m_actorFilter, m_targetFilter};
        break;
    }
    case WorkspaceAdminPage::Trash: {
        // Reads a single page of up to 100 items with no cursor, and does not mark the list as
        // cut.
        auto task = m_api.request<BoundedReply<trashPageSize>>(readRequest(
            workspacePath(QStringLiteral("/trash")), {{QStringLiteral("limit"), QString::number(trashPageSize)}}, {}, cancellation));
        next.insert(QStringLiteral("trash"), (co_await std::move(task)).value.lookup(QStringLiteral("items")));
        break;
    }
    case WorkspaceAdminPage::Billing: {
        auto subscription = read(QStringLiteral("subscription"));
        next.insert(QStringLiteral("subscription"), co_await std::move(subscription));
        ensureAlive();
        auto usage = read(QStringLiteral("usage"));
        next.insert(QStringLiteral("usage"), co_await std::move(usage));
        break;
    }
    }
    // Covers the branches whose last step is a wait with no check after it.
    ensureAlive();
}

// Returns normally once the change is accepted and the page reloaded, and throws when the request
// fails. The saving flag stays set through request, refresh and reload, so a second submit
// meanwhile is refused as unavailable.
QCoro::Task<void> WorkspaceAdminPageModel::submit(WorkspaceAdminAction action, WorkspaceAdminBody body)
{
    if (!sameAccount() || m_saving || !workspaceListed())
        throw WorkspaceAdminError::unavailable();
    // Only actions that change the destination are held back by a locked selection; others go
    // through during a recording.
    if (action.destinationChanges && m_store.selectionLocked())
        throw WorkspaceAdminError::recording();
    setSaving(true);
    QPointer<WorkspaceAdminPageModel> self(this);

    // Built before the first wait, while members can be read freely. Personal actions run in the
    // personal workspace, others in the administered one.
    APIRequest request = workspaceAdminRequest(action.method, action.path, body,
                                               action.personal ? personalWorkspaceID().value_or(QString()) : m_workspaceID);

    std::exception_ptr failure;
    try {
        auto task = m_api.request<WorkspaceAdminJSON>(std::move(request));
        co_await std::move(task);
    } catch (...) {
        // Stored because a coroutine may not wait inside a catch block, and the failure path below
        // waits for a reload.
        failure = std::current_exception();
    }
    // With the model gone there is nothing to update, but the caller still learns whether the
    // request failed.
    if (!self) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }

    if (!failure) {
        // The store is refreshed first because the action may have taken this workspace off the
        // list; the page is then not read again.
        auto refresh = m_store.refresh(true);
        co_await std::move(refresh);
        if (!self)
            co_return;
        if (workspaceListed()) {
            auto reload = load(false);
            co_await std::move(reload);
            if (!self)
                co_return;
        }
        setSaving(false);
        co_return;
    }

    // Reloads after a failure too, so the page shows what the service holds now. This must come
    // before the error is set, because load() clears the error when it starts.
    auto reload = load(false);
    co_await std::move(reload);
    if (!self)
        std::rethrow_exception(failure);
    // The invitation exists and the reload has fetched the list again, so the general failure is
    // replaced, both in the error text and in what is thrown.
    if (isInvitationSavedFailure(failure, action.path)) {
        const WorkspaceAdminError saved = WorkspaceAdminError::invitationSaved();
        setError(saved.text());
        setSaving(false);
        throw saved;
    }
    // A cancelled request sets no text of its own, so an error left by the reload remains. The
    // caller receives the original exception either way.
    if (!isCancellation(failure))
        setError(failureText(failure));
    setSaving(false);
    std::rethrow_exception(failure);
}

} // namespace quendel
