// Conversations and history of the Ask model: history pages, starting, opening, older messages,
// deleting and reloading.

#include "ask/engine/askquendelmodel.h"

#include <QPointer>
#include <QSet>

namespace quendel::ask {

// Replaces the history with its first page or, with more, extends it. There is no generation
// check, because the history does not depend on which conversation is open.
QCoro::Task<void> AskQuendelModel::loadHistory(bool more)
{
    QPointer<AskQuendelModel> self(this);
    // With more but no stored offset this asks for the first page again; the id check below then
    // keeps listed conversations from being added twice.
    const qint64 offset = more ? m_historyOffset.value_or(0) : 0;
    try {
        auto loading = m_api.history(offset);
        const AskHistory page = co_await std::move(loading);
        if (!self)
            co_return;
        if (!more) {
            setHistory(page.items);
        } else {
            // Compared with the history as it was before this page only.
            QSet<QString> listed;
            for (const AskConversation &conversation : std::as_const(m_history))
                listed.insert(conversation.id);
            QList<AskConversation> history = m_history;
            for (const AskConversation &conversation : page.items) {
                if (!listed.contains(conversation.id))
                    history.append(conversation);
            }
            setHistory(std::move(history));
        }
        setHistoryOffset(page.nextOffset);
    } catch (...) {
        if (self)
            applyFailure(std::current_exception());
    }
}

// Resets what belongs to the open conversation. The history and the scope entries stay, and so
// does the scope unless a new one is given.
void AskQuendelModel::startNewConversation(std::optional<AskScope> scope)
{
    cancelStream();
    // Calls of openConversation and loadOlderMessages that are still waiting hold the old value,
    // so they find a mismatch and drop their results.
    m_generation = QUuid::createUuid();
    setIsSending(false);
    setMessages({});
    setHasOlderMessages(false);
    setConversationID(std::nullopt);
    setRun(std::nullopt);
    // The block's message stays visible while the block lasts.
    if (!isAccountBlocked())
        setError(std::nullopt);
    setProgress(std::nullopt);
    m_pendingSubmission.reset();
    if (scope)
        setScope(std::move(*scope));
}

// The id is taken by value because reload passes the content of m_conversationID, which
// startNewConversation clears before the id is used here.
QCoro::Task<void> AskQuendelModel::openConversation(QString conversationID)
{
    QPointer<AskQuendelModel> self(this);
    startNewConversation();
    // Copied after startNewConversation, which renews m_generation; a copy taken earlier would
    // never match and the reply would always be dropped.
    const QUuid generation = m_generation;
    try {
        auto opening = m_api.conversation(conversationID);
        const AskConversation conversation = co_await std::move(opening);
        if (!self || m_generation != generation)
            co_return;
        // Set only once the reply is there, so a failed opening leaves an empty new conversation
        // with the error shown.
        setConversationID(conversationID);
        setScope(conversation.scope);
        showConversationMessages(conversation);
        setRun(conversation.run);
        // Needs both the messages and the run in place, since it compares the run's state with the
        // last answer.
        applyGuardrailFailure();
        if (m_run && m_run->isActive())
            startRunStream(m_run->id);
    } catch (...) {
        if (self && m_generation == generation)
            applyFailure(std::current_exception());
    }
}

QCoro::Task<void> AskQuendelModel::loadOlderMessages()
{
    if (!m_conversationID || m_messages.isEmpty())
        co_return;
    QPointer<AskQuendelModel> self(this);
    const QUuid generation = m_generation;
    try {
        // The oldest message shown marks where the page is to end, which is why an empty list
        // returns early above.
        auto loading = m_api.olderMessages(*m_conversationID, m_messages.first().id);
        const AskMessagePage page = co_await std::move(loading);
        if (!self || m_generation != generation)
            co_return;
        QSet<QString> shown;
        for (const AskMessage &message : std::as_const(m_messages))
            shown.insert(message.id);
        QList<AskMessage> messages;
        for (const AskMessage &message : page.messages) {
            if (!shown.contains(message.id))
                messages.append(message);
        }
        // The new messages go in front, which keeps the list oldest first.
        messages.append(m_messages);
        setMessages(std::move(messages));
        setHasOlderMessages(page.hasMore);
    } catch (...) {
        // A failed page is shown even after another conversation was opened.
        if (self)
            applyFailure(std::current_exception());
    }
}

QCoro::Task<void> AskQuendelModel::deleteConversation(QString conversationID)
{
    QPointer<AskQuendelModel> self(this);
    try {
        auto deleting = m_api.deleteConversation(conversationID);
        co_await std::move(deleting);
    } catch (...) {
        if (self)
            applyFailure(std::current_exception());
        // A failed deletion leaves the open conversation and the history as they were.
        co_return;
    }
    if (!self)
        co_return;
    // Compared after the wait: if the user has opened another conversation meanwhile, that one
    // stays open.
    if (m_conversationID == conversationID)
        startNewConversation();
    auto history = loadHistory(false);
    co_await std::move(history);
}

QCoro::Task<void> AskQuendelModel::reload()
{
    if (m_conversationID) {
        auto opening = openConversation(*m_conversationID);
        co_await std::move(opening);
    } else {
        auto loading = bootstrap();
        co_await std::move(loading);
    }
}

} // namespace quendel::ask
