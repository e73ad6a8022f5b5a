/*
 * Gives each test a host with a known 8000-byte body behind a bearer token, and the means to drive
 * a loader against it. SetUp has to start the server first, since audioURL builds addresses from
 * its base URL. run starts a task and spins the event loop until the request finishes, after which
 * rangesSent tells what was asked of the host. TearDown fails a test whose log mentions the bearer
 * header.
 */
#include "audiostreamfixture.h"

#include "standin/rangedaudio.h"

#include <QCoro/QCoroSignal>

namespace quendel::test {

void AudioStreamFixture::SetUp()
{
    ASSERT_TRUE(server.listen());
    standin::installRangedAudioRoute(server, "/audio/f-1.ogg", audio, QByteArray(token));
}

void AudioStreamFixture::TearDown()
{
    // Gives work still queued a chance to log before the lines are checked.
    processEventsFor(std::chrono::milliseconds(20));
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("Bearer"))) << line.toStdString();
}

QByteArray AudioStreamFixture::sampleAudio()
{
    QByteArray bytes;
    bytes.reserve(8000);
    // The term i * 7 alone would repeat every 256 bytes; i / 251 shifts it, so byte 1000 is 91
    // while byte 1256 is 93.
    for (int i = 0; i < 8000; ++i)
        bytes.append(char((i * 7 + i / 251) & 0xFF));
    return bytes;
}

QUrl AudioStreamFixture::audioURL(const QByteArray &path) const
{
    return QUrl(server.baseUrl().toString() + QString::fromLatin1(path));
}

std::unique_ptr<AuthenticatedTranscriptAudioResourceLoader> AudioStreamFixture::makeLoader(const QUrl &source,
                                                                                          const QByteArray &bearer)
{
    return std::make_unique<AuthenticatedTranscriptAudioResourceLoader>(
        source,
        AuthenticatedTranscriptAudioResourceLoader::Headers{{"Authorization", "Bearer " + bearer},
                                                            {"Accept", "audio/ogg,*/*;q=0.9"}},
        network);
}

QByteArray AudioStreamFixture::run(AuthenticatedTranscriptAudioResourceLoader &loader, AudioLoadingRequest &request)
{
    QByteArray received;
    // Connected before the task starts, so the first bytes cannot be missed.
    QObject::connect(&request, &AudioLoadingRequest::dataReceived, &request,
                     [&received](const QByteArray &bytes) { received += bytes; });
    loader.startDataTask(&request);
    EXPECT_TRUE(waitUntil([&] { return request.isFinished(); }));
    return received;
}

QList<QByteArray> AudioStreamFixture::rangesSent(const QByteArray &path) const
{
    QList<QByteArray> ranges;
    for (const auto &request : server.requests("GET", path))
        ranges.append(request.header("Range"));
    return ranges;
}

} // namespace quendel::test
