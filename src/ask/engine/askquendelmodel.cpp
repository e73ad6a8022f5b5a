/*
 * Keeps the Ask screen's state and the steps its operations share. bootstrap fills availability,
 * the transcript count and the scope entries, then loads the first history page;
 * searchScopeTranscripts later merges its matches into those entries. Failures pass through
 * applyFailure, where an account notice can start a block that a waiting coroutine lifts at its
 * end. The coroutines hold a QPointer to the model and check it after a wait before they touch a
 * member.
 */
#include "ask/engine/askquendelmodel.h"

#include "core/localizedtext.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <chrono>

namespace quendel::ask {

namespace {

// The prefix keeps the kinds of entry apart: transcript "42" becomes "t:42" and cannot clash with
// workspace "w:42". Callers pass only transcripts that carry a workspace.
AskScopeOption transcriptOption(const AskBootstrap::Transcript &transcript)
{
    AskScope scope;
    scope.type = QStringLiteral("transcript");
    scope.workspaceUuid = transcript.workspaceUuid;
    scope.transcriptUuid = transcript.uuid;
    return {QStringLiteral("t:") + transcript.uuid, transcript.title, scope};
}

// The bootstrap's entries: "all", then workspaces, collections and the transcripts that carry a
// workspace, each in reply order.
QList<AskScopeOption> bootstrapOptions(const AskBootstrap &bootstrap)
{
    const QString allTitle = QStringLiteral("All accessible recordings");
    QList<AskScopeOption> options{{QStringLiteral("all"), localizedText(allTitle, allTitle), AskScope()}};
    for (const AskBootstrap::Workspace &workspace : bootstrap.workspaces.value_or(QList<AskBootstrap::Workspace>())) {
        AskScope scope;
        scope.type = QStringLiteral("workspace");
        scope.workspaceUuid = workspace.uuid;
        options.append({QStringLiteral("w:") + workspace.uuid, workspace.name, scope});
    }
    for (const AskBootstrap::Collection &collection :
         bootstrap.collections.value_or(QList<AskBootstrap::Collection>())) {
        AskScope scope;
        scope.type = QStringLiteral("collection");
        scope.workspaceUuid = collection.workspaceUuid;
        scope.collectionUuid = collection.uuid;
        // The id names the workspace too: collection "7" of workspace "3" becomes "c:3:7", so the
        // same collection id under another workspace is a separate entry.
        options.append({QStringLiteral("c:") + collection.workspaceUuid + QLatin1Char(':') + collection.uuid,
                        collection.name, scope});
    }
    for (const AskBootstrap::Transcript &transcript :
         bootstrap.transcripts.value_or(QList<AskBootstrap::Transcript>())) {
        if (transcript.workspaceUuid)
            options.append(transcriptOption(transcript));
    }
    return options;
}

} // namespace

AskQuendelModel::AskQuendelModel(APIClient &client, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_api(client)
{
}

AskQuendelModel::~AskQuendelModel()
{
    cancelStream();
}

// Marks an open-ended block. applyAccountBlock compares against it, so it must give the same value
// on each call.
QDateTime AskQuendelModel::distantFuture()
{
    return QDateTime(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);
}

bool AskQuendelModel::isBusy() const
{
    return m_isSending || (m_run && m_run->isActive());
}

bool AskQuendelModel::isAccountBlocked() const
{
    // Asks the clock each time, so the block ends on time even if the stored end has not been
    // cleared yet. At the exact end it is already over.
    return m_accountBlockedUntil && *m_accountBlockedUntil > m_clock.now();
}

void AskQuendelModel::setMessages(QList<AskMessage> messages)
{
    assign(m_messages, std::move(messages), &AskQuendelModel::messagesChanged);
}

void AskQuendelModel::cancelStream()
{
    // The cancelled token stays in m_streamTask, which is why isStreaming also checks isCancelled.
    if (m_streamTask)
        m_streamTask->cancel();
}

void AskQuendelModel::setHistory(QList<AskConversation> history)
{
    // Announced even when the list is equal: assign needs a comparison, and AskConversation has
    // none.
    m_history = std::move(history);
    Q_EMIT historyChanged();
}

void AskQuendelModel::setAccountBlockedUntil(std::optional<QDateTime> until)
{
    assign(m_accountBlockedUntil, std::move(until), &AskQuendelModel::accountBlockedUntilChanged);
}

void AskQuendelModel::setIsSending(bool value)
{
    assign(m_isSending, value, &AskQuendelModel::isSendingChanged);
    notifyBusy();
}

void AskQuendelModel::setRun(std::optional<AskRun> run)
{
    m_run = std::move(run);
    Q_EMIT runChanged();
    notifyBusy();
}

void AskQuendelModel::notifyBusy()
{
    // isBusy depends on both m_isSending and m_run, so a change of one need not change it: if
    // sending ends while the run is active, it stays true and no signal is sent.
    const bool busy = isBusy();
    if (std::exchange(m_wasBusy, busy) != busy)
        Q_EMIT isBusyChanged();
}

// AskClientError is caught first because the std::exception handler would match it too, and its
// notice would be lost.
void AskQuendelModel::applyFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AskClientError &error) {
        applyAccountBlock(error.notice());
        setError(error.errorDescription());
    } catch (const std::exception &error) {
        if (!isCancellation(error))
            setError(errorText(error));
    }
}

qsizetype AskQuendelModel::lastAssistantIndex() const
{
    for (qsizetype index = m_messages.size() - 1; index >= 0; --index) {
        if (m_messages.at(index).isAssistant())
            return index;
    }
    return -1;
}

void AskQuendelModel::showConversationMessages(const AskConversation &conversation)
{
    setMessages(conversation.messages.value_or(QList<AskMessage>()));
    // A full page is only a hint: 200 messages set the flag, 199 clear it. loadOlderMessages later
    // replaces it with the service's own answer.
    setHasOlderMessages(m_messages.size() == fullPageSize);
}

QCoro::Task<void> AskQuendelModel::bootstrap()
{
    QPointer<AskQuendelModel> self(this);
    try {
        auto loading = m_api.bootstrap();
        const AskBootstrap reply = co_await std::move(loading);
        if (!self)
            co_return;
        setAvailable(reply.available);
        // A successful reply lifts a stored block, even before its end.
        setAccountBlockedUntil(std::nullopt);
        setTranscriptCount(reply.transcriptCount);
        setOptions(bootstrapOptions(reply));
    } catch (...) {
        if (self)
            applyFailure(std::current_exception());
        co_return;
    }
    // Stands outside the try because loadHistory reports its own failures.
    if (m_available) {
        auto history = loadHistory(false);
        co_await std::move(history);
    }
}

QCoro::Task<void> AskQuendelModel::searchScopeTranscripts(QString text, CancellationToken cancellation)
{
    QPointer<AskQuendelModel> self(this);
    try {
        auto searching = m_api.scopeTranscripts(text, cancellation);
        const AskScopeTranscripts reply = co_await std::move(searching);
        if (!self || cancellation.isCancelled())
            co_return;
        QList<AskScopeOption> found;
        QSet<QString> foundIDs;
        for (const AskBootstrap::Transcript &transcript : reply.items) {
            if (!transcript.workspaceUuid)
                continue;
            found.append(transcriptOption(transcript));
            foundIDs.insert(found.last().id);
        }
        QList<AskScopeOption> options;
        // An entry found again moves to the end with the other matches: "all", "t:1", "t:2" with
        // the matches "t:1" and "t:3" become "all", "t:2", "t:1", "t:3".
        for (const AskScopeOption &option : std::as_const(m_options)) {
            if (!foundIDs.contains(option.id))
                options.append(option);
        }
        options.append(found);
        setOptions(std::move(options));
    } catch (...) {
        if (self && !cancellation.isCancelled())
            applyFailure(std::current_exception());
    }
}

bool AskQuendelModel::applyGuardrailFailure()
{
    if (!m_run || m_run->state != QLatin1String("failed") || !m_run->errorCode || !isRefusalCode(*m_run->errorCode))
        return false;
    const qsizetype index = lastAssistantIndex();
    // The answer must have failed as well, so that the refusal never replaces the text of an
    // answer with another status.
    if (index < 0 || m_messages.at(index).status != QLatin1String("failed"))
        return false;
    // Copied because the setters below emit signals, and a connected slot could replace m_run
    // before its last use here.
    const AskRun run = *m_run;
    applyAccountBlock(run.guardrail);
    QList<AskMessage> messages = m_messages;
    messages[index].text = AskClientError(*run.errorCode, run.guardrail).errorDescription();
    setMessages(std::move(messages));
    // The refusal now stands in the answer itself, so the error line would only repeat it.
    setError(std::nullopt);
    return true;
}

// A blockedUntil counts seconds and is turned into milliseconds: 1700000000 becomes 1700000000000.
// It is clamped before the multiplication, so the product is at most 1e17 in size and fits a
// qint64.
void AskQuendelModel::applyAccountBlock(const std::optional<GuardrailReply> &notice)
{
    if (!notice || !isAccountCode(notice->description.value_or(QString())))
        return;
    // Only a missing end makes the block open-ended; "permanent" is not consulted.
    const QDateTime until = notice->blockedUntil
        ? QDateTime::fromMSecsSinceEpoch(qint64(std::clamp(*notice->blockedUntil, -1e14, 1e14) * 1000.0), Qt::UTC)
        : distantFuture();
    setAccountBlockedUntil(until);
    // An open-ended block gets no timer and lasts until another notice or a successful bootstrap
    // replaces it.
    if (until != distantFuture())
        clearAccountBlockWhenExpired(until);
}

QCoro::Task<void> AskQuendelModel::clearAccountBlockWhenExpired(QDateTime until)
{
    QPointer<AskQuendelModel> self(this);
    Clock &clock = m_clock;
    const CancellationToken lifetime = m_lifetime.token();
    // An end that has already passed gives a wait of 0 instead of a negative one.
    const auto remaining = std::chrono::milliseconds(std::max<qint64>(0, clock.now().msecsTo(until)));
    try {
        auto sleeping = clock.sleep(remaining, lifetime);
        co_await std::move(sleeping);
    } catch (const std::exception &) {
        // A wait cut short counts as finished.
    }
    // Clears only the block this wait was started for: if a later notice has moved the end, the
    // newer wait takes care of it.
    if (self && self->m_accountBlockedUntil == until)
        self->setAccountBlockedUntil(std::nullopt);
}

} // namespace quendel::ask
