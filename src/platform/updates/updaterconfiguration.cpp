#include "platform/updates/updaterconfiguration.h"

#include "core/buildsettings.h"
#include "platform/updates/systemversion.h"
#include "platform/updates/updatebuildsettings.h"
#include "platform/updates/updatesignature.h"
#include "platform/updates/updatestaging.h"

#include <QCoreApplication>
#include <QProcess>

namespace quendel {

UpdaterConfiguration UpdaterConfiguration::fromBuild()
{
    UpdaterConfiguration configuration;
    configuration.feedUrl = QUrl(QStringLiteral(QUENDEL_BUILD_UPDATE_FEED_URL), QUrl::StrictMode);
    configuration.publicKey = UpdateSignatureVerifier::decodeKey(QStringLiteral(QUENDEL_BUILD_UPDATE_PUBLIC_KEY));
    configuration.installedDisplayVersion = QStringLiteral(QUENDEL_VERSION);
    configuration.installedBuildVersion = QStringLiteral(QUENDEL_BUILD_NUMBER);
    configuration.systemVersion = systemVersionTriple();
    configuration.installPath = QCoreApplication::applicationFilePath();
    configuration.stagingFolder = UpdateStaging::defaultInstallationFolder();
    configuration.userAgent = QStringLiteral("Quendel/") + configuration.installedDisplayVersion + QStringLiteral(" (Linux)");
    configuration.relaunch = [](const QString &programPath) {
        QProcess::startDetached(programPath, {});
        QCoreApplication::quit();
    };
    return configuration;
}

} // namespace quendel
