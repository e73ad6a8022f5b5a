#pragma once

#include "core/clock.h"

namespace quendel {

/// The real clock, except that its waits count the time the computer spends suspended (Linux's
/// boot-time clock), so a retry due in two minutes is not put off by a night of sleep. Waits
/// measured by QTimer stop while the computer sleeps.
class BootTimeClock : public Clock {
public:
    QDateTime now() const override;
    QCoro::Task<void> sleep(std::chrono::milliseconds duration, CancellationToken token = {}) override;
};

} // namespace quendel
