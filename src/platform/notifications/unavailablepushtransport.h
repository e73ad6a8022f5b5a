#pragma once

#include "platform/notifications/pushtransport.h"

namespace quendel {

/// The push transport of the Linux desktop, which has none: it never yields a device token, so
/// this device is never registered for remote notifications. Says so once in the log.
class UnavailablePushTransport : public PushTransport {
    Q_OBJECT
public:
    using PushTransport::PushTransport;

    void registerForRemoteNotifications() override;

private:
    bool m_didLog = false;
};

} // namespace quendel
