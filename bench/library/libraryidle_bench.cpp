// The CPU the signed-in window spends while it shows the library and nobody touches it, against a bare
// Qt window shown for the same wall time. Each side runs in a process of its own, the sides in turns,
// so that only the window's own work is counted: the stand-in service answering the library's polls
// runs in this process. The window is active, so the library polls at its active pace (every 10 s).
// Prints each side's CPU time and share of a core (min and median), and the ratio.
//
//   libraryidle_bench [seconds per round (default 30)] [rounds (default 3)]

#include "../inturns.h"
#include "../servicebench.h"
#include "api/apiclient.h"
#include "core/servicehosts.h"
#include "session/workspacestore.h"
#include "standin/demolibrary.h"
#include "standin/standinserver.h"
#include "standin/waiting.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "ui/design/theme.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <nlohmann/json.hpp>

using namespace quendel;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr int rowCount = 30;
const QSize windowSize(1200, 800);

/// Runs the event loop for `duration` and prints the CPU time this process spent in it, in ms.
int printIdleCpu(std::chrono::milliseconds duration)
{
    const double before = bench::cpuMilliseconds();
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("%.3f\n", bench::cpuMilliseconds() - before);
    return 0;
}

void prepareApplication()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Theme::registerUiFont();
    Theme::shared().applyToApplication();
}

/// The signed-in window against the stand-in named by the environment, library shown, then idle.
int idleLibraryWindow(std::chrono::milliseconds duration)
{
    prepareApplication();
    QTemporaryDir folder;
    const ServiceHosts hosts = ServiceHosts::fromEnvironment();
    bench::BenchTokens tokens;
    APIClient client(tokens, hosts);
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    WorkspaceStore store(client, settings);
    client.setWorkspaceContext(&store);
    AccountView window(tokens, client, store, hosts, settings, [] {});
    window.resize(windowSize);
    window.show();
    window.activateWindow();
    TranscriptListViewModel *list = nullptr;
    if (!standin::spinUntil(
            [&] {
                list = window.controller() ? &window.controller()->transcriptsModel() : nullptr;
                return list && list->transcripts().size() == rowCount && list->isPolling();
            },
            60s)) {
        std::fprintf(stderr, "the library did not load\n");
        return 2;
    }
    if (list->pollingInterval() != 10s)
        std::fprintf(stderr, "the window is not active: the library polls every %lld ms\n",
                     static_cast<long long>(list->pollingInterval().count()));
    // The start-up work (collections, toolbar, first paints) is over before the idle time is counted.
    standin::spinUntil([] { return false; }, 2s);
    return printIdleCpu(duration);
}

int idleBareWindow(std::chrono::milliseconds duration)
{
    prepareApplication();
    QWidget window;
    window.resize(windowSize);
    window.show();
    window.activateWindow();
    standin::spinUntil([] { return false; }, 2s);
    return printIdleCpu(duration);
}

json summaryRow(int id)
{
    return json{{"id", id},
                {"uuid", "t-" + std::to_string(id)},
                {"source", "desktop"},
                {"headline", "Weekly planning " + std::to_string(id)},
                {"created_at", 1'765'000'000 + id},
                {"starred", id % 5 == 0},
                {"collections", json::array()}};
}

/// The CPU time in ms that one side's process printed, its window run against `server`.
std::optional<double> runSide(const char *side, std::chrono::milliseconds duration, const standin::StandinServer &server)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString base = server.serviceHosts().apiHost.toString();
    for (const char *name : {"QUENDEL_API_HOST", "QUENDEL_WEB_HOST", "QUENDEL_APP_HOST", "QUENDEL_AUDIO_HOST",
                             "QUENDEL_CHAT_HOST"})
        environment.insert(QString::fromLatin1(name), base);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start(QCoreApplication::applicationFilePath(),
                  {QString::fromLatin1(side), QString::number(duration.count())});
    // The stand-in answers from this event loop while the side runs.
    loop.exec();
    bool read = false;
    const double cpu = process.readAllStandardOutput().trimmed().toDouble(&read);
    if (process.exitCode() != 0 || !read)
        return std::nullopt;
    return cpu;
}

void printSide(const char *name, const std::vector<double> &cpu, std::chrono::milliseconds duration)
{
    const bench::Timing timing = bench::timingOf(cpu);
    const double wall = double(duration.count());
    std::printf("  %-36s CPU min %8.1f ms  median %8.1f ms  (%.3f %% / %.3f %% of a core)\n", name, timing.minimum,
                timing.median, 100.0 * timing.minimum / wall, 100.0 * timing.median / wall);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && (std::strcmp(argv[1], "--library") == 0 || std::strcmp(argv[1], "--bare") == 0)) {
        QApplication application(argc, argv);
        const std::chrono::milliseconds duration(std::atoll(argv[2]));
        return std::strcmp(argv[1], "--library") == 0 ? idleLibraryWindow(duration) : idleBareWindow(duration);
    }

    QCoreApplication application(argc, argv);
    const std::chrono::milliseconds duration = std::chrono::seconds(argc > 1 ? std::atoi(argv[1]) : 30);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;

    standin::StandinServer server;
    if (!server.listen())
        return 2;
    bench::serveOneSignedInAccount(server);
    json rows = json::array();
    for (int id = rowCount; id >= 1; --id)
        rows.push_back(summaryRow(id));
    standin::installLibraryRoutes(server, std::make_shared<standin::DemoLibrary>(rows, json::array(), 50, QByteArray()));

    std::vector<double> library;
    std::vector<double> bare;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool libraryTurn = (turn + round) % 2 == 0;
            const auto cpu = runSide(libraryTurn ? "--library" : "--bare", duration, server);
            if (!cpu) {
                std::fprintf(stderr, "the %s side failed\n", libraryTurn ? "library" : "bare window");
                return 1;
            }
            (libraryTurn ? library : bare).push_back(*cpu);
        }
    }
    std::printf("Idle for %lld s: the signed-in window with %d library rows against a bare Qt window (%d rounds in "
                "turns, a process per side and round)\n",
                static_cast<long long>(duration.count() / 1000), rowCount, rounds);
    printSide("signed-in window, library shown", library, duration);
    printSide("bare Qt window", bare, duration);
    const double ratio = bench::timingOf(library).median / std::max(bench::timingOf(bare).median, 0.001);
    std::printf("  ratio of the medians: %.2f\n", ratio);
    std::fflush(stdout);
    return 0;
}
