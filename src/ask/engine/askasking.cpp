// Asking, cancelling and retrying in the Ask model.

#include "ask/engine/askquendelmodel.h"

#include <QLocale>
#include <QPointer>
#include <QTimeZone>

namespace quendel::ask {

namespace {

// The language code of the current locale, "en" when it names none.
QString currentLanguageCode()
{
    const QLocale::Language language = QLocale().language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QStringLiteral("en");
    // The code covers the language alone, without the territory: a locale of de_AT gives "de".
    const QString code = QLocale::languageToCode(language);
    return code.isEmpty() ? QStringLiteral("en") : code;
}

} // namespace

// Works in steps: create a conversation if none is open, post the question, reload the
// conversation, follow the run's stream, then refresh the history. A blank question, or a model
// that is busy, unavailable or blocked, makes it return without any error.
QCoro::Task<void> AskQuendelModel::send(QString question)
{
    const QString trimmed = question.trimmed();
    if (trimmed.isEmpty() || isBusy() || !m_available || isAccountBlocked())
        co_return;
    QPointer<AskQuendelModel> self(this);
    setIsSending(true);
    setError(std::nullopt);
    const QUuid generation = m_generation;
    // Checked after each wait. The pointer is tested first because m_generation belongs to an
    // object that may be gone. A send that is no longer current returns without touching the
    // model, its sending flag included.
    const auto current = [&] { return self && m_generation == generation; };
    try {
        QString conversationID;
        if (m_conversationID) {
            conversationID = *m_conversationID;
        } else {
            auto creating = m_api.createConversation(m_scope, QString::fromUtf8(QTimeZone::systemTimeZoneId()),
                                                     currentLanguageCode());
            const AskConversation created = co_await std::move(creating);
            if (!current())
                co_return;
            conversationID = created.id;
            // Stored at once, so if the post fails, a second try reuses this conversation and does
            // not create another. The setter must leave m_generation alone, or the checks below
            // would drop this send.
            setConversationID(conversationID);
        }
        // The same question keeps its key until the service accepts it, so a repeat is recognised.
        const QString key = m_pendingSubmission && m_pendingSubmission->first == trimmed
            ? m_pendingSubmission->second
            : QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Kept before posting so that a failure leaves it in place. If "Why?" fails and " Why? "
        // is sent next, trimming makes them equal and the key is reused; another question gets a
        // new key.
        m_pendingSubmission = std::pair(trimmed, key);

        auto posting = m_api.postMessage(conversationID, trimmed, key);
        const AskRun run = co_await std::move(posting);
        if (!current())
            co_return;
        // The service has accepted the question, so asking the same text again gets a fresh key,
        // even if the reload below fails.
        m_pendingSubmission.reset();
        setRun(run);

        auto refreshing = m_api.conversation(conversationID);
        const AskConversation conversation = co_await std::move(refreshing);
        if (!current())
            co_return;
        showConversationMessages(conversation);
        startRunStream(run.id);
    } catch (...) {
        // A failure that arrives after the generation has moved on is dropped, so it does not show
        // up in another conversation.
        if (current()) {
            applyFailure(std::current_exception());
            setIsSending(false);
        }
        co_return;
    }
    // The sending flag stays set through the history refresh and is cleared only if this send is
    // still the current one.
    auto history = loadHistory(false);
    co_await std::move(history);
    if (current())
        setIsSending(false);
}

QCoro::Task<void> AskQuendelModel::cancelRun()
{
    if (!m_run)
        co_return;
    QPointer<AskQuendelModel> self(this);
    const QUuid generation = m_generation;
    try {
        auto cancelling = m_api.cancelRun(m_run->id);
        const AskRun run = co_await std::move(cancelling);
        if (!self || m_generation != generation)
            co_return;
        setRun(run);
        // A run still active reports its end through the stream.
        if (run.isActive())
            co_return;
        // The run is already over, so its end is applied here: the stream stops, progress is
        // cleared and the last assistant message takes the run's state.
        cancelStream();
        setProgress(std::nullopt);
        const qsizetype index = lastAssistantIndex();
        if (index >= 0) {
            // The copy is edited and handed to the setter, so m_messages is not altered behind its
            // back. A negative index means there is no assistant message to mark.
            QList<AskMessage> messages = m_messages;
            messages[index].status = run.state;
            setMessages(std::move(messages));
        }
    } catch (...) {
        if (self && m_generation == generation)
            applyFailure(std::current_exception());
    }
}

QCoro::Task<void> AskQuendelModel::retryRun()
{
    if (!m_run)
        co_return;
    QPointer<AskQuendelModel> self(this);
    // Like a cancel, a retry belongs to the conversation it was asked in: once another one is open,
    // its run shows when the first is opened again.
    const QUuid generation = m_generation;
    try {
        auto retrying = m_api.retryRun(m_run->id);
        const AskRun run = co_await std::move(retrying);
        if (!self || m_generation != generation)
            co_return;
        setRun(run);
        setError(std::nullopt);
        // The stream follows the id in the reply, which need not be that of the run being retried.
        // The old error is cleared only once the service has answered.
        startRunStream(run.id);
    } catch (...) {
        if (self && m_generation == generation)
            applyFailure(std::current_exception());
    }
}

} // namespace quendel::ask
