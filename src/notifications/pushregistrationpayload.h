#pragma once

#include "api/json/jsonobjectwriter.h"
#include "api/models/pushdeviceregistrationrequest.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quendel {

/// What the service is told about this installation for `deviceToken` when it registers for
/// meeting prompts; none when the token is empty.
std::optional<PushDeviceRegistrationRequest> pushRegistrationPayload(const QString &deviceToken);

/// The body of the unregistration: platform, bundle, environment and token only.
JsonObjectWriter pushUnregistrationBody(const PushDeviceRegistrationRequest &payload);

/// The application's version as the service reads it: "2.3 (118)" with both a version and a build
/// number, either one alone, or none.
std::optional<QString> appVersionString(const std::optional<QString> &shortVersion, const std::optional<QString> &build);

/// The device token as text: two lower-case hexadecimal digits per byte, in order.
QString deviceTokenHex(const QByteArray &token);

} // namespace quendel
