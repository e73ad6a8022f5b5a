#include "app/quendelapp.h"
#include "core/appidentity.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    quendel::applyApplicationIdentity();
    quendel::QuendelApp app;
    app.showMainWindow();
    return application.exec();
}
