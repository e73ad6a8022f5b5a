/*
 * Holds at most one toast and times its end with a coroutine. Each show() cancels the previous
 * wait, stores a toast under a fresh id and starts a wait with a token of its own. When the wait
 * ends, clearIfCurrent() removes the toast only if that id is still the one shown.
 */
#include "transcripts/readerpane/transcripttoastpresenter.h"

#include "core/error.h"

#include <QPointer>

namespace quendel {

TranscriptToastPresenter::TranscriptToastPresenter(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

TranscriptToastPresenter::~TranscriptToastPresenter()
{
    if (m_dismissal)
        m_dismissal->cancel();
}

void TranscriptToastPresenter::show(const QString &message, TranscriptToast::Kind kind)
{
    if (m_dismissal)
        m_dismissal->cancel();
    m_toast = TranscriptToast{QUuid::createUuid(), message, kind};
    m_dismissal.emplace();
    Q_EMIT toastChanged();
    dismissLater(m_toast->id, *m_dismissal);
}

void TranscriptToastPresenter::clearIfCurrent(const QUuid &id)
{
    if (!m_toast || m_toast->id != id)
        return;
    m_toast.reset();
    m_dismissal.reset();
    Q_EMIT toastChanged();
}

void TranscriptToastPresenter::cancelDismissal()
{
    if (m_dismissal)
        m_dismissal->cancel();
}

QCoro::Task<void> TranscriptToastPresenter::dismissLater(QUuid id, CancellationToken token)
{
    // The presenter may be destroyed during the wait. The id and token are the coroutine's own
    // copies, and `self` tells whether the members may still be touched.
    QPointer<TranscriptToastPresenter> self(this);
    try {
        auto sleep = m_clock.sleep(displayTime, token);
        co_await std::move(sleep);
    } catch (const CancellationError &) {
        co_return;
    }
    if (self && !token.isCancelled())
        clearIfCurrent(id);
}

} // namespace quendel
