#pragma once

#include "core/cancellationtoken.h"
#include "core/clock.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>

namespace quendel {

/// A short message of the reader.
struct TranscriptToast {
    enum class Kind { Success, Neutral };

    QUuid id;
    QString message;
    Kind kind = Kind::Success;
};

/// Shows one reader toast at a time: a newer toast replaces the shown one, and each is gone 2 s
/// after it appeared, on `clock`. The window's overlay draws `toast()`. Main thread.
class TranscriptToastPresenter : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds displayTime{2000};

    /// `clock` must outlive the presenter.
    explicit TranscriptToastPresenter(Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~TranscriptToastPresenter() override;

    const std::optional<TranscriptToast> &toast() const { return m_toast; }
    void show(const QString &message, TranscriptToast::Kind kind);
    /// Ends the toast `id` when it is the one shown.
    void clearIfCurrent(const QUuid &id);
    /// Stops the shown toast's dismissal (its window has closed).
    void cancelDismissal();
    bool isDismissalPending() const { return m_dismissal.has_value() && !m_dismissal->isCancelled(); }

Q_SIGNALS:
    void toastChanged();

private:
    QCoro::Task<void> dismissLater(QUuid id, CancellationToken token);

    Clock &m_clock;
    std::optional<TranscriptToast> m_toast;
    std::optional<CancellationToken> m_dismissal;
};

} // namespace quendel
