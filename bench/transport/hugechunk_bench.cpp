// Memory a limited reply takes when its body announces one chunk far past the limit (2^60 bytes,
// then "a" for as long as the client reads), over Qt's own HTTP reader and over the application's:
// peak resident memory above the start, how long until the reply ended, and how it ended. Qt's side
// is stopped by the bench itself once it passes a safety ceiling, so that the machine is spared.

#include "core/boundednetworkaccessmanager.h"
#include "core/replysizelimit.h"
#include "standin/hostileframing.h"
#include "standin/standinserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace quendel;

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
constexpr qint64 limitBytes = 32 * mebibyte;
constexpr qint64 ceilingBytes = 1536 * mebibyte;

qint64 residentBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void measure(const char *side, QNetworkAccessManager &network, const QUrl &url, const QByteArray &method)
{
    resetPeak();
    const qint64 before = residentBytes("VmRSS:");
    QNetworkRequest request(url);
    ReplySizeLimit::prepare(request);
    std::unique_ptr<QNetworkReply> reply(method == "GET" ? network.get(request) : network.sendCustomRequest(request, method, "{}"));
    ReplySizeLimit limit(reply.get(), limitBytes);
    limit.collectBody();
    QElapsedTimer clock;
    clock.start();
    bool ceiling = false;
    while (!limit.isWhole() && clock.elapsed() < 60'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (residentBytes("VmRSS:") - before > ceilingBytes) {
            ceiling = true;
            reply->abort();
        }
    }
    const qint64 peak = residentBytes("VmHWM:") - before;
    std::printf("%-6s %-4s peak +%5lld MiB  ended after %5lld ms  %s\n", side, method.constData(),
                static_cast<long long>(peak / mebibyte), static_cast<long long>(clock.elapsed()),
                ceiling ? "stopped by the bench at its ceiling" : limit.exceeded() ? "stopped at the limit" : "other end");
    std::fflush(stdout);
    reply.reset();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    standin::StandinServer server;
    if (!server.listen())
        return 1;
    server.on("GET", "/huge", standin::hugeChunk(qint64(1) << 60));
    server.on("POST", "/huge", standin::hugeChunk(qint64(1) << 60));
    const QUrl url(server.baseUrl().toString() + QStringLiteral("/huge"));
    std::printf("limit %lld MiB, chunk of 2^60 bytes announced\n", static_cast<long long>(limitBytes / mebibyte));
    BoundedNetworkAccessManager bounded;
    QNetworkAccessManager qt;
    for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST")}) {
        measure("own", bounded, url, method);
        measure("Qt", qt, url, method);
    }
    return 0;
}
