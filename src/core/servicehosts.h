#pragma once

#include <QString>
#include <QUrl>

namespace quendel {

/// Where the hosted service lives, and the values it expects from this client. The defaults are
/// build settings; each can be overridden at run time through the environment, which is how the
/// stand-in service and `scripts/run` point the application at 127.0.0.1.
struct ServiceHosts {
    QUrl apiHost;    ///< QUENDEL_API_HOST: the REST API and the token endpoint.
    QUrl webHost;    ///< QUENDEL_WEB_HOST: the web site (authorize and landing pages).
    QUrl appHost;    ///< QUENDEL_APP_HOST: the web application's API.
    QUrl audioHost;  ///< QUENDEL_AUDIO_HOST: transcript audio files.
    QUrl chatHost;   ///< QUENDEL_CHAT_HOST: the transcript chat service.
    QString oauthClientId; ///< QUENDEL_OAUTH_CLIENT_ID
    QString platformName;  ///< QUENDEL_PLATFORM_NAME: the platform value sent in request bodies.
    QString supportEmail;  ///< QUENDEL_SUPPORT_EMAIL: the support address named in account notices.
    QUrl crashReportURL;   ///< QUENDEL_CRASH_REPORT_URL: where crash reports are posted; empty sends none.

    /// The build's values, with any environment overrides applied.
    static ServiceHosts fromEnvironment();

    /// `host` with `path` appended (path starts with "/").
    static QUrl join(const QUrl &host, const QString &path);
};

} // namespace quendel
