/*
 * Runs one polling coroutine per upload, which turns each answer into a list item and announces
 * it. `trackUpload` adds the row and starts `poll`; `poll` changes the row through `update` and
 * calls `presentNotice`, whose timer `endNotice` later calms or dismisses the item. The token
 * maps, keyed by upload id, say which coroutine currently owns an upload. Rows move and the object
 * can go while a coroutine waits, so the weak pointer, the token and the row are checked again
 * after a wait before the list is touched.
 */
#include "recording/flow/transcriptionactivity.h"

#include "api/apierror.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "core/notificationhub.h"

namespace quendel {

namespace {

struct StatusTexts {
    QString message;
    QString detail;
};

// Keys are plain Latin-1, but the English defaults hold characters such as "…" and are decoded as
// UTF-8.
QString text(const char *key, const char *englishDefault)
{
    return localizedText(QString::fromLatin1(key), QString::fromUtf8(englishDefault));
}

QString uploadedDetail()
{
    return text("transcription.activity.uploaded", "Audio uploaded. You can keep using the app.");
}

QString failureDetail()
{
    return text("transcription.activity.failure_detail", "Audio was uploaded. Check your workspace or contact support.");
}

/// Applies the row of the status table for `status` to `item` (`hasError` already cleared).
void applyStatus(const QString &status, TranscriptionActivityItem &item)
{
    // The final rows set `isFinished`, which ends polling and permits dismissal. Only this row
    // also sets `isReady`, which makes `endNotice` remove the item by itself.
    if (status == QLatin1String("completed")) {
        item.message = text("transcription.activity.ready", "Transcript ready");
        item.detail = text("transcription.activity.available", "Available in your recordings.");
        item.isReady = true;
        item.isFinished = true;
    } else if (status == QLatin1String("blocked")) {
        // This row's English texts are their own keys.
        const QString message = QStringLiteral("Plan limit reached");
        const QString detail = QStringLiteral(
            "Your full recording is saved. Open Plans & billing to upgrade or retry after your allowance resets.");
        item.message = localizedText(message, message);
        item.detail = localizedText(detail, detail);
        item.hasError = true;
        item.isFinished = true;
    } else if (status == QLatin1String("failed")) {
        item.message = text("transcription.activity.failed", "Transcription failed");
        item.detail = failureDetail();
        item.hasError = true;
        item.isFinished = true;
    } else if (status == QLatin1String("unavailable")) {
        item.message = text("transcription.activity.unavailable", "Transcript unavailable");
        item.detail = failureDetail();
        item.hasError = true;
        item.isFinished = true;
    } else if (status == QLatin1String("processing")) {
        item.message = text("transcription.activity.transcribing", "Transcribing audio…");
        item.detail = uploadedDetail();
    } else {
        // An unknown status also lands here: it reads as queued and, with `isFinished` untouched,
        // polling goes on.
        item.message = text("transcription.activity.queued", "Waiting for transcription…");
        item.detail = uploadedDetail();
    }
}

/// 401, 403 and 404 say the status cannot be read with this sign-in: asking again will not help.
bool isAccessFailure(const std::exception_ptr &failure)
{
    // Rethrowing is the way to learn the type behind an exception pointer. Whatever is not one of
    // these server answers counts as a passing failure, which `poll` retries after the longer
    // wait.
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &error) {
        return error.isServerError()
            && (error.statusCode() == 401 || error.statusCode() == 403 || error.statusCode() == 404);
    } catch (...) {
        return false;
    }
}

// Identifies what a notice announces, for example "Transcript ready|false|true" in English. A
// change of only the detail line gives the same key and so no new notice.
QString noticeKey(const TranscriptionActivityItem &item)
{
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return item.message + QLatin1Char('|') + flag(item.hasError) + QLatin1Char('|') + flag(item.isReady);
}

} // namespace

TranscriptionActivity::TranscriptionActivity(Clock &clock, std::chrono::milliseconds noticeDuration, QObject *parent)
    : QAbstractListModel(parent)
    , m_clock(clock)
    , m_noticeDuration(noticeDuration)
{
}

TranscriptionActivity::~TranscriptionActivity()
{
    // Polls and notices hold this object weakly and end at their next check; cancelling wakes them now.
    for (const CancellationToken &token : std::as_const(m_tasks))
        token.cancel();
    for (const CancellationToken &token : std::as_const(m_presentationTasks))
        token.cancel();
}

void TranscriptionActivity::trackUpload(const QString &uploadID, const QString &title, ItemAction itemAction,
                                        StatusProvider statusProvider)
{
    // Both checks are needed. A finished item still listed may have no polling task left, while an
    // item dismissed during its last action is gone from the list but still has its task.
    if (m_tasks.contains(uploadID) || indexOf(uploadID) >= 0)
        return;
    TranscriptionActivityItem item;
    item.id = uploadID;
    item.title = title;
    item.message = text("transcription.activity.queued", "Waiting for transcription…");
    item.detail = uploadedDetail();
    item.isEmphasized = true;
    // The new row goes at the end: with two items listed, first and last are both 2. The begin and
    // end calls must enclose the append so that attached views stay in step.
    beginInsertRows({}, int(m_items.size()), int(m_items.size()));
    m_items.append(item);
    endInsertRows();
    Q_EMIT itemsChanged();
    presentNotice(uploadID);

    const CancellationToken token;
    // The token is stored before `poll` starts, because the coroutine runs at once up to its first
    // real wait. If it finished within that call, inserting afterwards would leave an entry that
    // nobody removes. The row must exist by then too, since `poll` gives up without one.
    m_tasks.insert(uploadID, token);
    poll(QPointer<TranscriptionActivity>(this), uploadID, std::move(statusProvider), std::move(itemAction), token);
}

// Parameters are taken by value because they must outlive the call: the coroutine keeps them in
// its own frame across the waits.
QCoro::Task<void> TranscriptionActivity::poll(QPointer<TranscriptionActivity> self, QString uploadID,
                                              StatusProvider statusProvider, ItemAction itemAction,
                                              CancellationToken token)
{
    const auto finish = [&] {
        if (self)
            self->finishPolling(uploadID, token);
    };
    while (true) {
        if (token.isCancelled())
            co_return finish();
        std::exception_ptr failure;
        std::optional<UploadStatusResponse> response;
        // The provider is called inside the try block, so an exception thrown before it returns a
        // task is handled like one from the awaited request.
        try {
            auto asking = statusProvider();
            response = co_await std::move(asking);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && isCancellation(failure))
            co_return;
        // The list may have been reset or destroyed while the request was under way; its answer is
        // then dropped.
        if (token.isCancelled() || !self)
            co_return;
        qsizetype row = self->indexOf(uploadID);
        if (row < 0)
            co_return;

        std::chrono::milliseconds wait = pollInterval;
        if (response) {
            const bool completed = response->processingStatus == QLatin1String("completed");
            // The error flag is cleared first because the queued and processing rows do not touch
            // it. Without this, an item that had shown "Reconnecting…" would keep its error after
            // the connection returned.
            self->update(row, [&](TranscriptionActivityItem &item) {
                item.hasError = false;
                applyStatus(response->processingStatus, item);
            });
            // Posted after the update, so listeners that look at the list find the item ready. A
            // completed item ends the loop below, so this poll posts only once.
            if (completed)
                NotificationHub::instance().post(Notifications::transcriptionDidFinish);
        } else if (isAccessFailure(failure)) {
            self->update(row, [](TranscriptionActivityItem &item) {
                item.message = text("transcription.activity.status_unavailable", "Status unavailable");
                item.detail = text("transcription.activity.access",
                                   "Audio was uploaded. Sign in to its workspace to check progress.");
                item.hasError = true;
                item.isFinished = true;
            });
        } else {
            // `isFinished` stays false, so the loop goes on and the next good answer replaces
            // these texts.
            self->update(row, [](TranscriptionActivityItem &item) {
                item.message = text("transcription.activity.reconnecting", "Reconnecting to check transcription…");
                item.detail = text("transcription.activity.reconnect_detail",
                                   "Audio is already uploaded. Progress will update when the connection returns.");
                item.hasError = true;
            });
            wait = reconnectInterval;
        }
        self->presentNotice(uploadID);
        // The action gets a copy because the list can change while it is awaited. It is taken
        // after `presentNotice`, so it carries the current emphasis as well.
        const TranscriptionActivityItem copy = self->m_items.at(self->indexOf(uploadID));
        if (itemAction) {
            try {
                auto acting = itemAction(copy);
                co_await std::move(acting);
            } catch (...) {
                // The action's failures are its own.
            }
        }
        // The task entry goes only after the action has ended, so until then `trackUpload` ignores
        // the same upload.
        if (copy.isFinished)
            co_return finish();
        if (!self)
            co_return;
        // The sleep holds the token, so a cancelled poll need not sit out the 3 or 15 seconds.
        try {
            auto sleeping = self->m_clock.sleep(wait, token);
            co_await std::move(sleeping);
        } catch (...) {
            co_return;
        }
    }
}

void TranscriptionActivity::finishPolling(const QString &uploadID, const CancellationToken &token)
{
    // Compares tokens and not just ids: after a reset the same upload may be tracked again, and
    // the old poll must not remove the new one's entry.
    const auto it = m_tasks.constFind(uploadID);
    if (it != m_tasks.cend() && *it == token)
        m_tasks.erase(it);
}

void TranscriptionActivity::presentNotice(const QString &uploadID)
{
    const qsizetype row = indexOf(uploadID);
    if (row < 0)
        return;
    // Polling calls this after each answer. While the status stays "processing" the key stays
    // equal, so the running notice is not restarted and an ended one does not return.
    const QString key = noticeKey(m_items.at(row));
    if (const auto known = m_presentationKeys.constFind(uploadID); known != m_presentationKeys.cend() && *known == key)
        return;
    m_presentationKeys.insert(uploadID, key);
    // Ends the timer of the previous status, which would otherwise cut the new notice short. With
    // no timer stored, `take` returns a fresh token and cancelling it affects nobody.
    m_presentationTasks.take(uploadID).cancel();
    update(row, [](TranscriptionActivityItem &item) { item.isEmphasized = true; });
    // An error gets no timer, so its emphasis lasts until another status replaces it or the item
    // is dismissed.
    if (m_items.at(row).hasError)
        return;
    const CancellationToken token;
    m_presentationTasks.insert(uploadID, token);
    endNotice(QPointer<TranscriptionActivity>(this), uploadID, token);
}

QCoro::Task<void> TranscriptionActivity::endNotice(QPointer<TranscriptionActivity> self, QString uploadID,
                                                   CancellationToken token)
{
    try {
        auto sleeping = self->m_clock.sleep(self->m_noticeDuration, token);
        co_await std::move(sleeping);
    } catch (...) {
        co_return;
    }
    // A newer notice cancels this token before storing its own, so a token still uncancelled here
    // is the one in the map and may be removed below.
    if (!self || token.isCancelled())
        co_return;
    const qsizetype row = self->indexOf(uploadID);
    if (row < 0)
        co_return;
    // The key is kept for an item that stays, so the next equal answer does not announce it again;
    // `dismiss` drops it together with the row.
    if (self->m_items.at(row).isReady) {
        self->dismiss(uploadID);
        co_return;
    }
    self->update(row, [](TranscriptionActivityItem &item) { item.isEmphasized = false; });
    self->m_presentationTasks.remove(uploadID);
}

void TranscriptionActivity::dismiss(const QString &uploadID)
{
    const qsizetype row = indexOf(uploadID);
    if (row < 0 || !m_items.at(row).isFinished)
        return;
    // The timer and key go with the row, so nothing remembered about this notice affects a later
    // item with the same id.
    m_presentationTasks.take(uploadID).cancel();
    m_presentationKeys.remove(uploadID);
    beginRemoveRows({}, int(row), int(row));
    m_items.removeAt(row);
    endRemoveRows();
    Q_EMIT itemsChanged();
}

void TranscriptionActivity::reset()
{
    // Tokens are cancelled before the maps are cleared, since the maps are what this object
    // reaches the running coroutines through. All state is empty before `itemsChanged`, so a
    // handler can start tracking again at once.
    for (const CancellationToken &token : std::as_const(m_tasks))
        token.cancel();
    m_tasks.clear();
    for (const CancellationToken &token : std::as_const(m_presentationTasks))
        token.cancel();
    m_presentationTasks.clear();
    m_presentationKeys.clear();
    beginResetModel();
    m_items.clear();
    endResetModel();
    Q_EMIT itemsChanged();
}

qsizetype TranscriptionActivity::indexOf(const QString &uploadID) const
{
    // A row number holds only until the list next changes, so coroutines look it up again by id
    // after waiting.
    for (qsizetype row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).id == uploadID)
            return row;
    }
    return -1;
}

void TranscriptionActivity::update(qsizetype row, const std::function<void(TranscriptionActivityItem &)> &change)
{
    // `row` must be valid, and `change` must not add or remove items, since it works on a
    // reference into the list. Comparing with the earlier copy keeps an unchanged poll answer from
    // signalling views every 3 seconds.
    TranscriptionActivityItem &item = m_items[row];
    const TranscriptionActivityItem before = item;
    change(item);
    if (item == before)
        return;
    const QModelIndex changed = index(int(row));
    Q_EMIT dataChanged(changed, changed);
    Q_EMIT itemsChanged();
}

int TranscriptionActivity::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which would be one of its items, has no rows.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant TranscriptionActivity::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const TranscriptionActivityItem &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return item.title;
    case IdRole:
        return item.id;
    case MessageRole:
        return item.message;
    case DetailRole:
        return item.detail;
    case IsFinishedRole:
        return item.isFinished;
    case IsReadyRole:
        return item.isReady;
    case HasErrorRole:
        return item.hasError;
    case IsEmphasizedRole:
        return item.isEmphasized;
    default:
        return {};
    }
}

QHash<int, QByteArray> TranscriptionActivity::roleNames() const
{
    // These names replace the base class's own, so a QML delegate sees just these roles; the
    // display role stays available by number.
    return {{IdRole, "id"},           {TitleRole, "title"},     {MessageRole, "message"},
            {DetailRole, "detail"},   {IsFinishedRole, "isFinished"}, {IsReadyRole, "isReady"},
            {HasErrorRole, "hasError"}, {IsEmphasizedRole, "isEmphasized"}};
}

} // namespace quendel
