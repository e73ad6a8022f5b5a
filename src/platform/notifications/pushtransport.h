#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace quendel {

/// Where remote push notifications come from: asked for a device token, it answers later with the
/// token or a failure. Main thread.
class PushTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Asks for this device's token; the answer comes through `deviceTokenReceived` or
    /// `registrationFailed`, or never when the transport has none to give.
    virtual void registerForRemoteNotifications() = 0;

Q_SIGNALS:
    void deviceTokenReceived(const QByteArray &token);
    void registrationFailed(const QString &description);
};

} // namespace quendel
