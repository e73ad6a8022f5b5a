// Start-up of the real application against the stand-in service, signed in (a refresh token left in
// the Secret Service as by an earlier sign-in), against a bare Qt peer that trades the same token,
// fetches the same first page of 30 transcripts and shows their titles in a QListView. Each side is a
// fresh process, started in turns; the time is from the process's start to the end of the first paint
// of the window with its library rows, and the resident memory is the process's when that is reported.
// Prints min, median and max of each side, the ratio of the medians and the per-round ratios, the
// goals (time <= 1.5 x, memory <= 1.4 x) and the
// application's start-up trace of its median round. Run under scripts/with-test-services; with an X
// display (xvfb-run -a ...) both sides run on it as on a desktop, else on the offscreen platform.

#include "../inturns.h"
#include "../servicebench.h"
#include "session/authmanager.h"
#include "session/secretservicestore.h"
#include "standin/demolibrary.h"
#include "standin/demoroutes.h"
#include "standin/standinoauth.h"
#include "standin/standinserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <nlohmann/json.hpp>

using namespace quendel;
using nlohmann::json;

namespace {

/// Rounds unless the first argument gives another number.
constexpr int defaultRounds = 9;
constexpr int rowCount = 30;
constexpr auto clientId = "quendel.bench";
const QByteArray firstPaintLine = "first paint of the signed-in window with its library rows";

struct Launch {
    double milliseconds = 0;
    double residentMegabytes = 0;
    /// The application's milestones and the requests the service saw, in ms since the process started.
    std::vector<std::pair<double, QString>> trace;
};

json libraryRows()
{
    static const std::array<const char *, 6> topics = {"Weekly product sync", "Customer call", "Design review",
                                                       "Hiring debrief", "Roadmap planning", "Sprint retrospective"};
    json rows = json::array();
    for (int id = rowCount; id >= 1; --id)
        rows.push_back({{"id", id},
                        {"uuid", "t-" + std::to_string(id)},
                        {"source", "desktop"},
                        {"headline", std::string(topics[size_t(id) % topics.size()]) + " " + std::to_string(id)},
                        {"created_at", 1'765'000'000 + id * 3600},
                        {"starred", id % 3 == 0},
                        {"collections", json::array()}});
    return rows;
}

/// Resident memory of the process `pid` in MB, from /proc.
double residentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

/// Starts `program` with `environment`, waits for its first-paint line and ends it. Fails (returns
/// none) when the line does not come within a minute.
std::optional<Launch> launch(standin::StandinServer &server, const QString &program,
                             const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    Launch result;
    QList<std::pair<double, QString>> milestones;
    bool painted = false;
    QByteArray pending;
    QElapsedTimer timer;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, [&] {
        const double now = double(timer.nsecsElapsed()) / 1e6;
        pending += process.readAllStandardError();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            // "startup: <ms since main began> ms  <milestone>"
            if (!line.startsWith("startup:"))
                continue;
            const QList<QByteArray> words = line.simplified().split(' ');
            milestones.append({words.value(1).toDouble(), QString::fromUtf8(words.mid(3).join(' '))});
            if (!painted && line.contains(firstPaintLine)) {
                painted = true;
                result.milliseconds = now;
                result.residentMegabytes = residentMegabytes(process.processId());
                // The milestones' clock starts in main: here is where main began on this one.
                const double mainBegan = now - milestones.last().first;
                result.trace.emplace_back(mainBegan, QStringLiteral("main began"));
                for (const auto &[milliseconds, milestone] : std::as_const(milestones))
                    result.trace.emplace_back(mainBegan + milliseconds, milestone);
                std::stable_sort(result.trace.begin(), result.trace.end(),
                                 [](const auto &a, const auto &b) { return a.first < b.first; });
                loop.quit();
            }
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // The requests that reach the service before the first paint, among the milestones.
    QObject::connect(&server, &standin::StandinServer::requestReceived, &loop, [&](const standin::RecordedRequest &request) {
        if (!painted)
            result.trace.emplace_back(double(timer.nsecsElapsed()) / 1e6, QStringLiteral("service receives %1 %2")
                                                                         .arg(QString::fromLatin1(request.method), request.path()));
    });
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    timer.start();
    process.start(program, {});
    loop.exec();
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished();
    }
    if (!painted) {
        std::fprintf(stderr, "%s did not paint its rows:\n%s\n", qPrintable(program), pending.constData());
        return std::nullopt;
    }
    return result;
}

void printMetric(const char *what, const char *unit, const std::vector<double> &ours, const std::vector<double> &theirs,
                 double goal)
{
    const bench::Timing a = bench::timingOf(ours);
    const bench::Timing b = bench::timingOf(theirs);
    const bench::Timing rounds = bench::roundRatios(ours, theirs);
    const double ratio = a.median / b.median;
    std::printf("  %s\n    application    min %8.1f  median %8.1f  max %8.1f %s\n"
                "    bare QListView min %8.1f  median %8.1f  max %8.1f %s\n"
                "    ratio of medians %.3f (goal <= %.2f: %s); ratio per round min %.3f  median %.3f  max %.3f\n",
                what, a.minimum, a.median, a.maximum, unit, b.minimum, b.median, b.maximum, unit, ratio, goal,
                ratio <= goal ? "met" : "missed", rounds.minimum, rounds.median, rounds.maximum);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : defaultRounds);
    standin::StandinServer server;
    if (!server.listen())
        return 2;
    server.oauth().setClientId(QString::fromLatin1(clientId));
    // Every launch restores the same session.
    server.oauth().setRotateRefreshTokens(false);
    standin::installDemoRoutes(server);
    standin::installLibraryRoutes(server,
                                  std::make_shared<standin::DemoLibrary>(libraryRows(), json::array(), rowCount, QByteArray()),
                                  [&server](standin::StandinServer::Handler handler) {
                                      return standin::requireSignIn(server.oauth(), std::move(handler));
                                  });
    const QString refreshToken = server.oauth().mintRefreshToken();
    SecretServiceStore secrets(QStringLiteral("io.tarnelo.Quendel.auth"));
    bench::waitFor(secrets.save(refreshToken, AuthManager::refreshTokenAccount()));

    // One home for every launch of each side, so later launches find what earlier ones left, as a
    // user's do.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QByteArray address = server.baseUrl().toString().toUtf8();
    for (const char *variable : {"QUENDEL_API_HOST", "QUENDEL_WEB_HOST", "QUENDEL_APP_HOST", "QUENDEL_AUDIO_HOST",
                                 "QUENDEL_CHAT_HOST"})
        environment.insert(QString::fromLatin1(variable), QString::fromUtf8(address));
    environment.insert(QStringLiteral("QUENDEL_CRASH_REPORT_URL"), QString::fromUtf8(address + "/crash-reports"));
    environment.insert(QStringLiteral("QUENDEL_OAUTH_CLIENT_ID"), QString::fromLatin1(clientId));
    environment.insert(QStringLiteral("QUENDEL_STARTUP_TRACE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QUENDEL_BENCH_REFRESH_TOKEN"), refreshToken);
    environment.insert(QStringLiteral("HOME"), home.path());
    const bool onDisplay = environment.contains(QStringLiteral("DISPLAY"));
    // Offscreen, the platform's screen (with its size, which decides whether the sidebar shows) is the
    // one the test services configure.
    if (onDisplay)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    else if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).startsWith(QStringLiteral("offscreen")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.insert(QString::fromLatin1(folder), home.filePath(QString::fromLatin1(folder)));

    const QString application = QStringLiteral(QUENDEL_APPLICATION_PATH);
    const QString peer = QStringLiteral(QUENDEL_PEER_PATH);
    // A first launch of each, not counted, fills the caches a user's later launches find warm.
    if (!launch(server, application, environment) || !launch(server, peer, environment))
        return 2;
    std::vector<Launch> ours;
    std::vector<Launch> theirs;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool applicationTurn = (turn + round) % 2 == 0;
            const std::optional<Launch> launched = launch(server, applicationTurn ? application : peer, environment);
            if (!launched)
                return 2;
            (applicationTurn ? ours : theirs).push_back(*launched);
        }
    }
    const auto field = [](const std::vector<Launch> &all, double Launch::*member) {
        std::vector<double> values;
        for (const Launch &launched : all)
            values.push_back(launched.*member);
        return values;
    };
    std::printf("Start-up to the first painted signed-in window with %d library rows: the application against a bare "
                "QListView (%d rounds in turns, fresh processes, %s)\n",
                rowCount, rounds, onDisplay ? "on the X display" : "offscreen");
    printMetric("process start to first paint", "ms", field(ours, &Launch::milliseconds),
                field(theirs, &Launch::milliseconds), 1.5);
    printMetric("resident memory at first paint", "MB", field(ours, &Launch::residentMegabytes),
                field(theirs, &Launch::residentMegabytes), 1.4);
    // The trace of the application's median round.
    std::vector<Launch> sorted = ours;
    std::sort(sorted.begin(), sorted.end(), [](const Launch &a, const Launch &b) { return a.milliseconds < b.milliseconds; });
    std::printf("  start-up trace of the application's median round, in ms since the process started:\n");
    for (const auto &[milliseconds, what] : sorted[sorted.size() / 2].trace)
        std::printf("    %8.1f  %s\n", milliseconds, qPrintable(what));
    std::fflush(stdout);
    return 0;
}
