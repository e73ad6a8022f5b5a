/*
 * Uses the stream device as a player would, with open, seek, read and close, and watches the
 * requests this causes. Opening awaits a HEAD answer, which gives the size; a position without
 * buffered bytes then leads to a GET from there, and a read returns what has arrived so far.
 * readArriving therefore repeats short reads while the event loop runs, and closing has to end a
 * GET the host is still holding.
 */
#include "audiostreamfixture.h"

#include "standin/gate.h"
#include "standin/rangedaudio.h"
#include "taskfailure.h"
#include "transcripts/audio/audiostreamerror.h"
#include "transcripts/audio/transcriptaudiostreamdevice.h"

#include <QSignalSpy>

using namespace quendel;
using namespace quendel::test;
using standin::Reply;

namespace {

class StreamDeviceTest : public AudioStreamFixture {
protected:
    /// Reads `count` bytes at the device's position, waiting for them to arrive.
    QByteArray readArriving(TranscriptAudioStreamDevice &device, qint64 count)
    {
        QByteArray bytes;
        EXPECT_TRUE(waitUntil([&] {
            // Asks for the remainder alone, so the device's position ends exactly `count` bytes
            // further: with 60 of 100 read, the next try asks for 40.
            bytes += device.read(count - bytes.size());
            return bytes.size() >= count;
        }));
        return bytes;
    }
};

TEST_F(StreamDeviceTest, OpensWithHeadAndFetchesFromEachPositionItHasNoBytesFor)
{
    const auto loader = makeLoader(audioURL());
    TranscriptAudioStreamDevice device(*loader);
    await(device.openStream());
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(device.size(), 8000);
    EXPECT_EQ(server.requests("HEAD", "/audio/f-1.ogg").size(), 1);

    QSignalSpy arrived(&device, &QIODevice::readyRead);
    ASSERT_TRUE(device.seek(5000));
    EXPECT_EQ(readArriving(device, 100), audio.mid(5000, 100));
    EXPECT_GE(arrived.count(), 1);
    // Bytes already buffered need no request; bytes before the buffer do.
    EXPECT_EQ(readArriving(device, 50), audio.mid(5100, 50));
    ASSERT_TRUE(device.seek(120));
    EXPECT_EQ(readArriving(device, 10), audio.mid(120, 10));
    ASSERT_TRUE(device.seek(7000));
    EXPECT_EQ(readArriving(device, 1000), audio.mid(7000, 1000));
    EXPECT_TRUE(device.atEnd());
    // Four reads need two requests: 5100 follows on from 5000, 120 lies before that buffer, and
    // 7000 is covered by bytes already requested.
    EXPECT_EQ(rangesSent(), (QList<QByteArray>{"bytes=5000-", "bytes=120-"}));
}

TEST_F(StreamDeviceTest, ClosingAbortsTheUpstreamTransfer)
{
    auto gate = std::make_shared<standin::Gate>();
    // HEAD is answered at once, as opening needs it; the GET alone is held.
    server.on("HEAD", "/audio/held.ogg", [this](const standin::RecordedRequest &request) {
        return standin::rangedAudioReply(request, audio);
    });
    server.on("GET", "/audio/held.ogg", Reply::text(200, audio, "audio/ogg").heldBy(gate));
    const auto loader = makeLoader(audioURL("/audio/held.ogg"));
    TranscriptAudioStreamDevice device(*loader);
    await(device.openStream());
    char byte = 0;
    // 0 means that nothing has arrived yet, where -1 would mean the end or an error; this read
    // also sets off the GET.
    EXPECT_EQ(device.read(&byte, 1), 0);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    device.close();
    EXPECT_TRUE(gate->waitUntilAbandoned(1));
    EXPECT_TRUE(waitUntil([&] { return loader->activeTaskCount() == 0; }));
    gate->release();
}

TEST_F(StreamDeviceTest, OpeningFailsWithTheHostsRefusal)
{
    const auto loader = makeLoader(audioURL(), "stale");
    TranscriptAudioStreamDevice device(*loader);
    const auto error = errorAs<AudioStreamError>(failureOf(device.openStream()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 401);
    EXPECT_FALSE(device.isOpen());
}

} // namespace
