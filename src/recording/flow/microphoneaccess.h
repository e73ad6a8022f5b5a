#pragma once

#include "core/serialworker.h"

#include <QCoro/QCoroTask>

namespace quendel {

/// Whether the application may record from the microphone.
enum class MicrophoneAuthorization { NotDetermined, Authorized, Denied, Restricted };

/// The microphone permission of the audio layer.
class MicrophoneAccess {
public:
    virtual ~MicrophoneAccess() = default;
    virtual QCoro::Task<MicrophoneAuthorization> authorizationStatus() = 0;
    /// Asks for access while it is undecided; true when recording may go on.
    virtual QCoro::Task<bool> requestAccess() = 0;
};

/// The Linux desktop has no microphone permission: the sound server is asked whether it has an
/// input source. One exists: authorized; the server answers without one: denied; the server cannot
/// be reached: undecided, and asking lets the start go on, so the capture reports the sound
/// server's absence in its own words.
class PulseMicrophoneAccess : public MicrophoneAccess {
public:
    QCoro::Task<MicrophoneAuthorization> authorizationStatus() override;
    QCoro::Task<bool> requestAccess() override;

private:
    SerialWorker m_worker{QStringLiteral("io.tarnelo.quendel.microphone-access")};
};

} // namespace quendel
