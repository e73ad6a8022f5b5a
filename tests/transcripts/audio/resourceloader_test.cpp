/*
 * Runs the authenticated loader against the fixture's host and checks what is asked of the host,
 * which bytes reach the request and which error it ends with. Where a request can simply run to
 * its end, the fixture's run drives it; the cut-off and cancellation tests call startDataTask
 * themselves, because they must act while a transfer is open. The errors tell the cases apart: an
 * HTTP status for a refusal, -1 for an answer that cannot be used, and a transport or cancellation
 * error where no answer was completed.
 */
#include "audiostreamfixture.h"

#include "core/error.h"
#include "standin/gate.h"
#include "standin/replystream.h"
#include "taskfailure.h"
#include "transcripts/audio/audiostreamerror.h"

using namespace quendel;
using namespace quendel::test;
using standin::Reply;

namespace {

using DataRequest = AudioLoadingRequest::DataRequest;

class ResourceLoaderTest : public AudioStreamFixture {};

TEST_F(ResourceLoaderTest, EachDataRequestIsOneRequestForExactlyItsBytes)
{
    struct Case {
        DataRequest data;
        QByteArray range;
        QByteArray bytes;
    };
    // The first number is the start and the last the length, with 0 for up to the end: {1000,
    // 1000, 500} asks up to byte 1000 + 500 - 1 = 1499. A start and length of 0 want the whole
    // file, so no Range header is sent. The 0 in the middle of {4096, 0, 0} does not move the
    // start.
    const Case cases[] = {
        {{0, 0, 2}, "bytes=0-1", audio.left(2)},
        {{1000, 1000, 500}, "bytes=1000-1499", audio.mid(1000, 500)},
        {{4096, 0, 0}, "bytes=4096-", audio.mid(4096)},
        {{0, 0, 0}, "", audio},
    };
    const auto loader = makeLoader(audioURL());
    for (const Case &c : cases) {
        // One loader serves the four cases, so the record is emptied for rangesSent to hold this
        // case's request alone.
        server.clearRequests();
        AudioLoadingRequest request(c.data, false);
        EXPECT_EQ(run(*loader, request), c.bytes) << c.range.toStdString();
        EXPECT_FALSE(request.error()) << c.range.toStdString();
        EXPECT_EQ(rangesSent(), QList<QByteArray>{c.range});
        EXPECT_EQ(server.lastRequest().header("Authorization"), QByteArray("Bearer T"));
    }
    EXPECT_EQ(loader->activeTaskCount(), 0);
}

TEST_F(ResourceLoaderTest, ContentInformationIsAskedWithHeadAndNoRange)
{
    const auto loader = makeLoader(audioURL());
    AudioLoadingRequest request(std::nullopt, true);
    EXPECT_TRUE(run(*loader, request).isEmpty());
    ASSERT_EQ(server.requests("HEAD", "/audio/f-1.ogg").size(), 1);
    EXPECT_TRUE(server.lastRequest().header("Range").isEmpty());
    ASSERT_TRUE(request.contentInformation());
    EXPECT_EQ(request.contentInformation()->contentLength, 8000);
    EXPECT_EQ(request.contentInformation()->contentType, QStringLiteral("audio/ogg"));
    EXPECT_TRUE(request.contentInformation()->isByteRangeAccessSupported);
}

TEST_F(ResourceLoaderTest, LogsEachRequestWithoutItsToken)
{
    const auto loader = makeLoader(audioURL());
    AudioLoadingRequest request(DataRequest{0, 0, 2}, false);
    run(*loader, request);
    const QString address = audioURL().toString();
    EXPECT_EQ(log.linesContaining(QStringLiteral("Transcript audio stream request started.")).size(), 1);
    EXPECT_TRUE(log.text().contains(QLatin1String("Transcript audio stream request started. method=GET url=") + address
                                    + QLatin1String(" range=bytes=0-1 authHeaderPresent=true")));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Transcript audio stream response. status=206")).size(), 1);
    // The spaces matter: a bare T would match "Transcript" in the lines just checked.
    EXPECT_TRUE(log.linesContaining(QStringLiteral(" T ")).isEmpty());
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Bearer")).isEmpty());
}

TEST_F(ResourceLoaderTest, FailuresCarryTheStatusOrMinusOne)
{
    // The host accepts the token "T" alone, so this one is refused with 401.
    const auto refused = makeLoader(audioURL(), "wrong");
    AudioLoadingRequest unauthorized(DataRequest{0, 0, 2}, false);
    EXPECT_TRUE(run(*refused, unauthorized).isEmpty());
    const auto status = errorAs<AudioStreamError>(unauthorized.error());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code(), 401);
    EXPECT_EQ(status->defaultText(), QStringLiteral("Transcript audio stream failed with HTTP 401 (unauthorized)."));
    EXPECT_EQ(log.linesContaining(QStringLiteral("[WARNING] [audio-player] Transcript audio stream response. status=401")).size(), 1);

    // An answer without an HTTP status.
    const auto notHTTP = makeLoader(QUrl(QStringLiteral("data:audio/ogg;base64,T2dnUw==")));
    // QNetworkAccessManager answers a data: address itself, with no HTTP status to report, so the
    // code is -1.
    AudioLoadingRequest invalid(DataRequest{0, 0, 2}, false);
    run(*notHTTP, invalid);
    const auto minusOne = errorAs<AudioStreamError>(invalid.error());
    ASSERT_TRUE(minusOne);
    EXPECT_EQ(minusOne->code(), -1);
    EXPECT_EQ(minusOne->defaultText(), QStringLiteral("Invalid transcript audio response."));

    // No answer at all.
    server.on("GET", "/audio/gone.ogg", Reply::closeConnection());
    const auto dropped = makeLoader(audioURL("/audio/gone.ogg"));
    AudioLoadingRequest transport(DataRequest{0, 0, 2}, false);
    run(*dropped, transport);
    // With the connection dropped there is no answer to judge, so the error is of another type
    // than the two above.
    EXPECT_TRUE(errorAs<TransportError>(transport.error()));
}

TEST_F(ResourceLoaderTest, AHostThatIgnoresTheRangeIsReadFromTheOffsetAskedFor)
{
    server.on("GET", "/audio/plain.ogg", Reply::text(200, audio, "audio/ogg"));
    const auto loader = makeLoader(audioURL("/audio/plain.ogg"));
    // The host sends its 8000 bytes from 0 with status 200, so the loader has to drop the first
    // 1000, hand over 500 and leave out the remaining 6500.
    AudioLoadingRequest closed(DataRequest{1000, 1000, 500}, false);
    EXPECT_EQ(run(*loader, closed), audio.mid(1000, 500));
    EXPECT_FALSE(closed.error());
    // A length of 0 runs to the end: 8000 - 4096 = 3904 bytes.
    AudioLoadingRequest open(DataRequest{4096, 4096, 0}, false);
    EXPECT_EQ(run(*loader, open), audio.mid(4096));

    // A body shorter than the offset holds none of the bytes asked for.
    server.on("GET", "/audio/short.ogg", Reply::text(200, audio.left(10), "audio/ogg"));
    const auto shortLoader = makeLoader(audioURL("/audio/short.ogg"));
    AudioLoadingRequest beyond(DataRequest{1000, 1000, 500}, false);
    EXPECT_TRUE(run(*shortLoader, beyond).isEmpty());
    EXPECT_EQ(errorAs<AudioStreamError>(beyond.error())->code(), -1);
}

TEST_F(ResourceLoaderTest, APartialAnswerForAnotherRangeFails)
{
    server.on("GET", "/audio/shifted.ogg",
              Reply::text(206, audio.left(500), "audio/ogg").withHeader("Content-Range", "bytes 0-499/8000"));
    const auto loader = makeLoader(audioURL("/audio/shifted.ogg"));
    // Bytes 1000 to 1499 are asked for, but the answer's Content-Range begins at 0; handing its
    // body over would put the wrong audio at the offset, so no byte may arrive.
    AudioLoadingRequest request(DataRequest{1000, 1000, 500}, false);
    EXPECT_TRUE(run(*loader, request).isEmpty());
    const auto error = errorAs<AudioStreamError>(request.error());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), -1);
}

TEST_F(ResourceLoaderTest, ABodyCutOffMidwayFails)
{
    auto stream = std::make_shared<standin::ReplyStream>();
    server.on("GET", "/audio/cut.ogg",
              Reply::streamed(stream, 206, "audio/ogg").withHeader("Content-Range", "bytes 0-99/8000"));
    const auto loader = makeLoader(audioURL("/audio/cut.ogg"));
    AudioLoadingRequest request(DataRequest{0, 0, 100}, false);
    QByteArray received;
    QObject::connect(&request, &AudioLoadingRequest::dataReceived, &request,
                     [&received](const QByteArray &bytes) { received += bytes; });
    loader->startDataTask(&request);
    ASSERT_TRUE(stream->waitUntilAttached());
    stream->write(audio.left(10));
    // Waiting for the ten bytes puts the end of the stream in the middle of the promised hundred,
    // after a part has already been handed over.
    ASSERT_TRUE(waitUntil([&] { return received.size() == 10; }));
    stream->end();
    ASSERT_TRUE(waitUntil([&] { return request.isFinished(); }));
    const auto error = errorAs<AudioStreamError>(request.error());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), -1);
}

TEST_F(ResourceLoaderTest, CancellationEndsTheTransferTheHostSeesClosed)
{
    auto gate = std::make_shared<standin::Gate>();
    server.on("GET", "/audio/held.ogg", Reply::text(206, audio.left(2), "audio/ogg").heldBy(gate));
    const auto loader = makeLoader(audioURL("/audio/held.ogg"));

    AudioLoadingRequest running(DataRequest{0, 0, 2}, false);
    loader->startDataTask(&running);
    // Cancelling before the host holds the request would test the case further down instead.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    loader->scheduleTaskCancellation(&running);
    ASSERT_TRUE(waitUntil([&] { return running.isFinished(); }));
    EXPECT_TRUE(isCancellation(running.error()));
    // The host must notice too, which shows that the connection was closed and not just forgotten
    // by the loader.
    EXPECT_TRUE(gate->waitUntilAbandoned(1));

    // Cancelled in the same turn as it started, before anything was sent or registered elsewhere.
    AudioLoadingRequest immediate(DataRequest{0, 0, 2}, false);
    loader->startDataTask(&immediate);
    loader->scheduleTaskCancellation(&immediate);
    ASSERT_TRUE(waitUntil([&] { return immediate.isFinished(); }));
    EXPECT_TRUE(isCancellation(immediate.error()));
    EXPECT_EQ(loader->activeTaskCount(), 0);
    // Cancelling is no failure: it must not appear in the log as one.
    EXPECT_TRUE(log.linesContaining(QStringLiteral("request failed")).isEmpty());
    gate->release();
}

} // namespace
