#include "core/servicehosts.h"

#include "core/buildsettings.h"

namespace quendel {

namespace {

QString setting(const char *variable, const char *buildDefault)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromUtf8(buildDefault) : value;
}

QUrl hostSetting(const char *variable, const char *buildDefault)
{
    return QUrl(setting(variable, buildDefault), QUrl::StrictMode);
}

} // namespace

ServiceHosts ServiceHosts::fromEnvironment()
{
    ServiceHosts hosts;
    hosts.apiHost = hostSetting("QUENDEL_API_HOST", QUENDEL_BUILD_API_HOST);
    hosts.webHost = hostSetting("QUENDEL_WEB_HOST", QUENDEL_BUILD_WEB_HOST);
    hosts.appHost = hostSetting("QUENDEL_APP_HOST", QUENDEL_BUILD_APP_HOST);
    hosts.audioHost = hostSetting("QUENDEL_AUDIO_HOST", QUENDEL_BUILD_AUDIO_HOST);
    hosts.chatHost = hostSetting("QUENDEL_CHAT_HOST", QUENDEL_BUILD_CHAT_HOST);
    hosts.oauthClientId = setting("QUENDEL_OAUTH_CLIENT_ID", QUENDEL_BUILD_OAUTH_CLIENT_ID);
    hosts.platformName = setting("QUENDEL_PLATFORM_NAME", QUENDEL_BUILD_PLATFORM_NAME);
    hosts.supportEmail = setting("QUENDEL_SUPPORT_EMAIL", QUENDEL_BUILD_SUPPORT_EMAIL);
    // Set but empty turns crash reporting off, as a build without an address has it.
    hosts.crashReportURL = qEnvironmentVariableIsSet("QUENDEL_CRASH_REPORT_URL")
        ? QUrl(qEnvironmentVariable("QUENDEL_CRASH_REPORT_URL"), QUrl::StrictMode)
        : QUrl(QString::fromUtf8(QUENDEL_BUILD_CRASH_REPORT_URL), QUrl::StrictMode);
    return hosts;
}

QUrl ServiceHosts::join(const QUrl &host, const QString &path)
{
    QUrl url = host;
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

} // namespace quendel
