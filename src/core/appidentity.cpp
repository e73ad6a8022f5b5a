/*
 * Gives Qt the names from which it derives settings and data paths, so it must run before such a
 * path is first asked for.
 */
#include "core/appidentity.h"

#include "core/buildsettings.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace quendel {

void applyApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("tarnelo"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tarnelo.io"));
    QCoreApplication::setApplicationName(QStringLiteral("Quendel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUENDEL_VERSION));
    // A program without a GUI application object skips the desktop file name.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setDesktopFileName(QStringLiteral("io.tarnelo.Quendel"));
}

} // namespace quendel
