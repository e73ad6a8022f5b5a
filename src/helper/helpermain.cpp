/*
 * Sets up the helper process and runs its event loop. The log comes first so that later steps can
 * report to it, then the service is put on the session bus, and the loop runs until the
 * application is told to quit.
 */
#include "helper/helpermain.h"

#include "helper/helperlog.h"
#include "helper/helperservicehost.h"

#include <QCoreApplication>

namespace quendel {

int helperMain(int argc, char **argv)
{
    // Must exist before the argument check, the bus objects and the event loop, all of which rely
    // on it.
    QCoreApplication app(argc, argv);
    const bool allowFfmpegOverride = app.arguments().contains(QStringLiteral("--test-allow-ffmpeg-override"));

    createHelperLogFile();
    const QString lifecycle = QStringLiteral("lifecycle");
    helperLog(QStringLiteral("Quendel Helper starting."), HelperLogLevel::Info, lifecycle);

    // Declared after `app`, so it is destroyed before it.
    HelperServiceHost host(QDBusConnection::sessionBus(), allowFfmpegOverride);
    if (!host.registerOnBus()) {
        helperLog(QStringLiteral("Could not take the helper's name on the session bus."), HelperLogLevel::Error,
                  lifecycle);
        return 1;
    }
    // Without its bus the helper can be reached by no one: end with it.
    QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                                          QStringLiteral("org.freedesktop.DBus.Local"),
                                          QStringLiteral("Disconnected"), &app, SLOT(quit()));
    helperLog(QStringLiteral("Quendel Helper listener resumed."), HelperLogLevel::Info, lifecycle);
    return app.exec();
}

} // namespace quendel
