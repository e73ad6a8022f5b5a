/*
 * Turns a push registration into its JSON body: the first four texts are written even when empty,
 * while an unset version leaves its key out.
 */
#include "api/models/pushdeviceregistrationrequest.h"

namespace quendel {

JsonObjectWriter PushDeviceRegistrationRequest::toJson() const
{
    JsonObjectWriter body;
    body.set("platform", platform);
    body.set("bundle_id", bundleID);
    body.set("environment", environment);
    body.set("device_token", deviceToken);
    body.setIfPresent("app_version", appVersion);
    body.setIfPresent("os_version", osVersion);
    return body;
}

} // namespace quendel
