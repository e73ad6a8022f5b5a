#include "app/deeplinks.h"
#include "app/quendelapp.h"
#include "core/appidentity.h"
#include "platform/singleinstance/singleinstance.h"
#include "ui/design/theme.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    quendel::applyApplicationIdentity();

    const QStringList addresses = quendel::applicationAddresses(application.arguments().mid(1));
    quendel::SingleInstance instance(quendel::SingleInstance::socketPathForUser());
    if (instance.forwardToRunningInstance(addresses))
        return 0;
    // Without the socket this launch still runs; a later one then simply starts a second instance.
    instance.listen();

    quendel::Theme::registerUiFont();
    quendel::Theme::shared().applyToApplication();

    quendel::QuendelApp app;
    QObject::connect(&instance, &quendel::SingleInstance::activationRequested, &app,
                     &quendel::QuendelApp::handleActivation);
    app.showMainWindow();
    for (const QString &address : addresses)
        app.handleDeepLink(address);
    return application.exec();
}
