/*
 * Builds the data that identifies this installation to the service, as plain functions without
 * state. Registration and unregistration start from the same payload, so both name the device by
 * the same platform, bundle, environment and token; the unregistration body leaves out the
 * application and system versions.
 */
#include "notifications/pushregistrationpayload.h"

#include "core/buildsettings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSysInfo>

namespace quendel {

namespace {

// Turns Qt's empty string for an unset version into "none", so that `appVersionString` does not
// treat it as a version.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

std::optional<PushDeviceRegistrationRequest> pushRegistrationPayload(const QString &deviceToken)
{
    if (deviceToken.isEmpty())
        return std::nullopt;
    // The service knows installations by their application identifier; the desktop file name is
    // ours, and the service's own default stands in when none is set.
    const QString applicationID = QGuiApplication::desktopFileName();
    // The values are matched to the struct's fields by position, so their order must follow its
    // declaration.
    return PushDeviceRegistrationRequest{
        QStringLiteral(QUENDEL_BUILD_PLATFORM_NAME),
        applicationID.isEmpty() ? QStringLiteral("com.quendel.macos") : applicationID,
        QStringLiteral("production"),
        deviceToken,
        appVersionString(nonEmpty(QCoreApplication::applicationVersion()), std::nullopt),
        QSysInfo::prettyProductName(),
    };
}

JsonObjectWriter pushUnregistrationBody(const PushDeviceRegistrationRequest &payload)
{
    JsonObjectWriter body(KeyEncoding::Exact);
    body.set("platform", payload.platform);
    body.set("bundle_id", payload.bundleID);
    body.set("environment", payload.environment);
    body.set("device_token", payload.deviceToken);
    return body;
}

// The payload passes no build number, so a version of "2.3" is sent as "2.3", and without a
// version the field stays empty.
std::optional<QString> appVersionString(const std::optional<QString> &shortVersion, const std::optional<QString> &build)
{
    if (shortVersion && build)
        return *shortVersion + QStringLiteral(" (") + *build + QLatin1Char(')');
    if (shortVersion)
        return shortVersion;
    return build;
}

QString deviceTokenHex(const QByteArray &token)
{
    // Bytes 0x0A 0xFF become "0aff": leading zeros are kept, so the text is always twice as long
    // as the token.
    return QString::fromLatin1(token.toHex());
}

} // namespace quendel
