// quendel-standin: the stand-in of the hosted service as a program, for `scripts/run` and for
// trying the application by hand. Serves on 127.0.0.1 until stopped.

#include "standin/demoadministration.h"
#include "standin/demolibrary.h"
#include "standin/demosorting.h"
#include "standin/demoroutes.h"
#include "standin/standinserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

using quendel::standin::RecordedRequest;
using quendel::standin::StandinServer;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quendel-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in of the hosted service on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Serve the demo data as well as sign-in."));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (default: a free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(demo);
    parser.addOption(port);
    parser.process(app);

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) {
        std::fprintf(stderr, "quendel-standin: invalid port\n");
        return 2;
    }

    StandinServer server;
    if (parser.isSet(demo)) {
        quendel::standin::installDemoRoutes(server);
        // The transcript that arrives a minute after start comes with collections proposed for it.
        quendel::standin::installDemoLibrary(server)->proposeForLateDemoTranscript();
    }
    // Only method and path: the query of the sign-in pages carries state and PKCE values.
    QObject::connect(&server, &StandinServer::requestReceived, &app, [](const RecordedRequest &request) {
        std::fprintf(stderr, "%s %s\n", request.method.constData(), request.rawPath.constData());
    });
    if (!server.listen(quint16(portNumber))) {
        std::fprintf(stderr, "quendel-standin: cannot listen on 127.0.0.1:%u\n", portNumber);
        return 1;
    }
    std::printf("Listening on %s\n", qPrintable(server.baseUrl().toString()));
    if (parser.isSet(demo)) {
        // The demo's invitation to a third organization, on the stand-in that plays the web host.
        std::printf("Demo invitation link: https://%s/workspace-invitation/%s#token=%s\n",
                    qPrintable(server.baseUrl().authority()), quendel::standin::demoInvitationWorkspace(),
                    quendel::standin::demoInvitationToken());
    }
    std::fflush(stdout);
    return app.exec();
}
