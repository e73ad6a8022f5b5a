/*
 * Tests the chunk ring by itself, then the track writer on real files: a full ring, a failing
 * write, calls outside its run and names already taken. Each writer test picks a drain interval to
 * suit, from milliseconds, where the drain must keep up, to an hour, where audio must pile up in
 * the ring. Results come from the TrackInfo that stop() returns and from reading the file again
 * with libsndfile. The global allocation operators are replaced for the whole program, so that one
 * test can count what its own thread allocates.
 */
#include "recording/audiochunkring.h"
#include "recording/audiotrackwriter.h"
#include "recording/recordingerror.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

// Counts the allocations of the calling thread while a test asks for it.
namespace {
// Per thread, so that allocations made meanwhile by other threads, such as one that drains the
// ring, do not reach the count.
thread_local bool countAllocations = false;
thread_local int allocations = 0;

// Shared by the throwing and the nothrow forms; reports failure as null.
void *allocate(std::size_t size, std::align_val_t alignment = std::align_val_t(alignof(std::max_align_t))) noexcept
{
    if (countAllocations)
        ++allocations;
    void *memory = nullptr;
    // malloc already aligns up to max_align_t; only a stricter alignment, such as 64, needs
    // posix_memalign. Memory from both goes back through free. A size of 0 is raised to 1, as
    // operator new must return a non-null pointer for it and malloc(0) may not. A failed
    // posix_memalign leaves the pointer unspecified, so it is set to null.
    if (std::size_t(alignment) <= alignof(std::max_align_t))
        memory = std::malloc(size ? size : 1);
    else if (posix_memalign(&memory, std::size_t(alignment), size ? size : 1) != 0)
        memory = nullptr;
    return memory;
}

// The ordinary forms of new may not return null, since their callers do not check for it.
void *allocateOrThrow(std::size_t size, std::align_val_t alignment = std::align_val_t(alignof(std::max_align_t)))
{
    if (void *memory = allocate(size, alignment))
        return memory;
    throw std::bad_alloc();
}
} // namespace

// Every form is replaced, so that nothing one form allocates goes back through another's release
// (a sanitizer's allocator stands in for the forms left out, and reports the mismatch).
void *operator new(std::size_t size) { return allocateOrThrow(size); }
void *operator new[](std::size_t size) { return allocateOrThrow(size); }
void *operator new(std::size_t size, std::align_val_t alignment) { return allocateOrThrow(size, alignment); }
void *operator new[](std::size_t size, std::align_val_t alignment) { return allocateOrThrow(size, alignment); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocate(size, alignment);
}
void *operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocate(size, alignment);
}
// free serves all these forms: it takes memory from malloc and posix_memalign alike, needs neither
// size nor alignment, and ignores null.
void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete[](void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void *memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
// The language calls the nothrow deletes itself, when a constructor throws inside a nothrow new
// expression.
void operator delete(void *memory, const std::nothrow_t &) noexcept { std::free(memory); }
void operator delete[](void *memory, const std::nothrow_t &) noexcept { std::free(memory); }
void operator delete(void *memory, std::align_val_t, const std::nothrow_t &) noexcept { std::free(memory); }
void operator delete[](void *memory, std::align_val_t, const std::nothrow_t &) noexcept { std::free(memory); }

using namespace quendel;
using namespace std::chrono_literals;

namespace {

// Longer than a test runs, so appended audio stays in the ring until stop() writes it out.
constexpr auto never = std::chrono::hours(1);
// One channel of 16 bits: a frame is one sample and two bytes, so frame counts serve as sample
// indices below.
const TrackAudioFormat monoInt16{48000.0, 1, TrackAudioFormat::Sample::Int16};

// A rising count that wraps within the 16-bit range: from 30010 it goes on 30010, 0, 1. Neighbours
// differ and the period is no multiple of the 4096-frame chunk, so a lost, repeated or shifted
// chunk shows up in a comparison.
std::vector<std::int16_t> counterPattern(std::size_t first, std::size_t count)
{
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = std::int16_t((first + i) % 30011);
    return samples;
}

std::vector<std::int16_t> readShorts(const QString &path, SF_INFO *info = nullptr)
{
    SF_INFO local{};
    // The caller's struct is used when given, so the header's values reach the test; otherwise a
    // local one takes them. A caller's struct must come in zeroed, as libsndfile expects for
    // reading.
    SF_INFO &fileInfo = info ? *info : local;
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &fileInfo);
    if (!file)
        return {};
    std::vector<std::int16_t> samples(std::size_t(fileInfo.frames * fileInfo.channels));
    sf_readf_short(file, samples.data(), fileInfo.frames);
    sf_close(file);
    return samples;
}

class AudioTrackWriterTest : public ::testing::Test {
protected:
    // Declared before `path`, whose initialiser uses it. Each test gets a fixture of its own, and
    // so a fresh folder that is removed afterwards.
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("track.caf"));
};

} // namespace

TEST(AudioChunkRingTest, OneLargeWriteFillsWholeChunksThenTheRest)
{
    // Chunks of 4096 two-byte frames: 10000 frames fill two and leave 1808 in a third.
    AudioChunkRing ring(128, 4096, 2);
    const auto samples = counterPattern(0, 10000);
    EXPECT_EQ(ring.write(reinterpret_cast<const std::byte *>(samples.data()), 10000), 10000u);
    EXPECT_EQ(ring.waitingChunks(), 2); // the last chunk stays open for more frames
    // A chunk that is not full stays hidden from the reading side until it is published.
    ring.publishOpenChunk();
    EXPECT_EQ(ring.waitingChunks(), 3);
    std::size_t offset = 0;
    for (std::uint32_t expected : {4096u, 4096u, 1808u}) {
        // front() only looks at the oldest chunk, which stays in place until pop().
        AudioChunk *chunk = ring.front();
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->frameCount, expected);
        EXPECT_FALSE(chunk->isSilence);
        const auto *data = reinterpret_cast<const std::int16_t *>(chunk->data.get());
        EXPECT_TRUE(std::equal(data, data + expected, samples.begin() + std::ptrdiff_t(offset)));
        offset += expected;
        ring.pop();
    }
    EXPECT_EQ(ring.front(), nullptr);
}

TEST(AudioChunkRingTest, SmallWritesShareAChunk)
{
    AudioChunkRing ring(4, 8, 2);
    const auto samples = counterPattern(0, 16);
    // Eight writes of two frames each. Were each write to take its own chunk, the four chunks
    // would run out halfway; shared, they fill exactly two, which are published without a call to
    // publishOpenChunk.
    for (std::size_t i = 0; i < 16; i += 2)
        ring.write(reinterpret_cast<const std::byte *>(samples.data() + i), 2);
    EXPECT_EQ(ring.waitingChunks(), 2);
    const auto *data = reinterpret_cast<const std::int16_t *>(ring.front()->data.get());
    EXPECT_TRUE(std::equal(data, data + 8, samples.begin()));
    ring.pop();
    data = reinterpret_cast<const std::int16_t *>(ring.front()->data.get());
    EXPECT_TRUE(std::equal(data, data + 8, samples.begin() + 8));
}

TEST(AudioChunkRingTest, CapacityIsAtLeastTwoAndAFullRingTakesNothing)
{
    // Zero chunks asked for, two given: room for 8 of the 12 frames offered below.
    AudioChunkRing ring(0, 4, 2);
    EXPECT_EQ(ring.capacity(), 2);
    const auto samples = counterPattern(0, 12);
    EXPECT_EQ(ring.write(reinterpret_cast<const std::byte *>(samples.data()), 12), 8u);
    EXPECT_EQ(ring.write(reinterpret_cast<const std::byte *>(samples.data()), 1), 0u);
    ring.pop();
    // A null pointer stands for silence. The three frames fit because the pop freed one chunk.
    EXPECT_EQ(ring.write(nullptr, 3), 3u);
    ring.publishOpenChunk();
    // Removes the second chunk of audio, so that the silence comes to the front.
    ring.pop();
    ASSERT_NE(ring.front(), nullptr);
    EXPECT_TRUE(ring.front()->isSilence);
    EXPECT_EQ(ring.front()->frameCount, 3u);
}

// What finds no room comes back as silence of the same length, so later audio keeps its place.
TEST_F(AudioTrackWriterTest, FullRingSetsOverflowAndKeepsTheTimeline)
{
    AudioTrackWriter writer(path, monoInt16, never);
    writer.start();
    // The ring holds 128 chunks. These 126 leave two free, so the next append loses its third
    // chunk, 4096 frames, and the last one all its 100.
    const std::size_t waiting = 126 * 4096;
    const auto samples = counterPattern(0, waiting + 3 * 4096);
    writer.append(samples.data(), std::uint32_t(waiting), 1000);
    // Room for two of the three chunks this append needs.
    writer.append(samples.data() + waiting, 3 * 4096, 2000);
    // Every chunk waits now: nothing more is taken.
    writer.append(samples.data(), 100, 3000);

    const TrackInfo info = writer.stop();
    EXPECT_TRUE(info.didOverflow);
    EXPECT_EQ(info.framesLostToOverflow, 4096u + 100);
    // Overflowed frames count towards the total, since silence takes their place: 129 chunks and
    // 100 frames.
    EXPECT_EQ(info.totalFrames, waiting + 3 * 4096 + 100);
    EXPECT_EQ(info.startHostTime, 1000u);
    // The end time comes from the last append although none of its frames found room.
    EXPECT_EQ(info.endHostTime, 3000u);
    EXPECT_FALSE(info.didFailWrite);
    const auto written = readShorts(path);
    ASSERT_EQ(written.size(), info.totalFrames);
    // The first 128 chunks are intact; the 4196 frames after them are silence.
    EXPECT_TRUE(std::equal(written.begin(), written.begin() + std::ptrdiff_t(waiting + 2 * 4096), samples.begin()));
    EXPECT_TRUE(std::all_of(written.begin() + std::ptrdiff_t(waiting + 2 * 4096), written.end(),
                            [](std::int16_t s) { return s == 0; }));
}

// Once the drain has made room, the dropped span goes in as silence before the next audio.
TEST_F(AudioTrackWriterTest, DroppedSpanGoesInBeforeLaterAudio)
{
    // The first drain comes a second after the start, long after these appends.
    AudioTrackWriter writer(path, monoInt16, 1s);
    writer.start();
    // Exactly the ring's capacity, so the whole of the next append is dropped.
    const auto full = counterPattern(0, 128 * 4096);
    // Nearly free of zeros, so any of it reaching the file would fail the check for silence.
    const auto dropped = counterPattern(1, 5000);
    writer.append(full.data(), std::uint32_t(full.size()), 1);
    writer.append(dropped.data(), 5000, 2);
    // Half a second beyond the first drain, to give it time to finish.
    std::this_thread::sleep_for(1500ms); // the drain empties the ring
    const auto later = counterPattern(7, 1000);
    writer.append(later.data(), 1000, 3);
    const TrackInfo info = writer.stop();

    EXPECT_TRUE(info.didOverflow);
    EXPECT_EQ(info.framesLostToOverflow, 5000u);
    const auto written = readShorts(path);
    ASSERT_EQ(written.size(), full.size() + 5000 + 1000);
    EXPECT_TRUE(std::equal(full.begin(), full.end(), written.begin()));
    // The gap lies between the two stretches of audio: 5000 zeros, the length of the dropped
    // append.
    EXPECT_TRUE(std::all_of(written.begin() + std::ptrdiff_t(full.size()), written.end() - 1000,
                            [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::equal(later.begin(), later.end(), written.end() - 1000));
}

TEST_F(AudioTrackWriterTest, AppendAllocatesNothing)
{
    AudioTrackWriter writer(path, monoInt16, 5ms);
    writer.start();
    const auto samples = counterPattern(0, 10000);
    writer.append(samples.data(), 10000, 1); // first use of every code path
    allocations = 0;
    // Nothing but appends may stand between the two switches: a test macro could allocate on this
    // thread and be counted.
    countAllocations = true;
    // These 24000 frames and the 10000 before fit into the ring even if the drain falls behind, so
    // the count is that of appends which find room.
    for (int i = 0; i < 50; ++i)
        writer.append(samples.data(), 480, std::uint64_t(i + 2));
    writer.appendSilence(480, std::nullopt);
    countAllocations = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(writer.stop().totalFrames, 10000u + 51 * 480);
}

TEST_F(AudioTrackWriterTest, IgnoresAudioOutsideItsRunAndWithoutFrames)
{
    AudioTrackWriter writer(path, monoInt16, never);
    const auto samples = counterPattern(0, 10);
    writer.append(samples.data(), 10, 5); // before start
    writer.start();
    // No frames, so its time must not become the start time; the check below that there is none
    // covers this.
    writer.append(samples.data(), 0, 6);
    // Audio without a time is still written, but sets neither the start nor the end time.
    writer.append(samples.data(), 4, std::nullopt); // no time stamp
    TrackInfo info = writer.stop();
    writer.append(samples.data(), 10, 7); // after stop
    EXPECT_EQ(info.totalFrames, 4u);
    EXPECT_FALSE(info.startHostTime);
    EXPECT_FALSE(info.endHostTime);
    // The file is read after the late append, which shows that this added nothing to it either.
    EXPECT_EQ(readShorts(path).size(), 4u);
}

TEST_F(AudioTrackWriterTest, StopRightAfterStartGivesAValidEmptyFile)
{
    AudioTrackWriter writer(path, TrackAudioFormat{48000.0, 2, TrackAudioFormat::Sample::Float32}, never);
    writer.start();
    const TrackInfo info = writer.stop();
    EXPECT_EQ(info.totalFrames, 0u);
    EXPECT_FALSE(info.startHostTime);
    EXPECT_FALSE(info.didOverflow);
    // An unreadable file would give the same empty vector, so the test goes by what the header
    // says. The masks split the format into its container and its sample type.
    SF_INFO fileInfo{};
    readShorts(path, &fileInfo);
    EXPECT_EQ(fileInfo.format & SF_FORMAT_TYPEMASK, SF_FORMAT_CAF);
    EXPECT_EQ(fileInfo.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    EXPECT_EQ(fileInfo.channels, 2);
    EXPECT_EQ(fileInfo.frames, 0);
}

TEST_F(AudioTrackWriterTest, UncreatableFileThrows)
{
    // The folder "missing" does not exist. The constructor stands outside the try block: the error
    // is expected from start().
    AudioTrackWriter writer(folder.filePath(QStringLiteral("missing/track.caf")), monoInt16);
    // Caught by hand to look at the error's kind. FAIL() returns from the test without throwing,
    // so the handler cannot swallow it.
    try {
        writer.start();
        FAIL() << "no error";
    } catch (const RecordingError &error) {
        EXPECT_EQ(error.kind(), RecordingError::fileCreationFailed);
    }
}

// A producer at 10 times real time (10 ms buffers every millisecond) for 10 s while the drain
// runs: the file holds exactly what was appended. (The ring then covers a drain that a loaded
// machine holds back for a second.)
TEST_F(AudioTrackWriterTest, ConcurrentProducerAndDrainKeepEveryFrame)
{
    AudioTrackWriter writer(path, monoInt16);
    writer.start();
    constexpr std::uint32_t buffer = 480;
    constexpr auto period = std::chrono::microseconds(1000);
    // 10 s in steps of 1 ms are 10000 buffers, or 4.8 million frames: 100 s of audio. The ring
    // holds about 1092 such buffers, a little over a second at this pace.
    const std::size_t buffers = 10s / period;
    const auto samples = counterPattern(0, buffers * buffer);
    std::thread producer([&] {
        auto next = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < buffers; ++i) {
            writer.append(samples.data() + i * buffer, buffer, i);
            // Sleeps until a fixed schedule rather than for a fixed time, so that a late wake-up
            // is caught up and the average rate holds.
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
    // Joined before the stop, since the writer ignores audio that arrives after it.
    producer.join();
    const TrackInfo info = writer.stop();
    EXPECT_FALSE(info.didOverflow);
    EXPECT_EQ(info.totalFrames, samples.size());
    const auto written = readShorts(path);
    ASSERT_EQ(written.size(), samples.size());
    EXPECT_TRUE(written == samples);
}

// A file that will not grow (a full disk fails again at every buffer) ends the track at once: the
// file keeps what was written, whole, nothing later is written even once writing would work again,
// and the owner hears of it once.
TEST_F(AudioTrackWriterTest, FailedWriteEndsTheTrackWithWhatWasWritten)
{
    // Growing a file past the size limit raises this signal, which ends the process by default.
    // Ignored, it leaves the write to fail with an error, as the test needs.
    std::signal(SIGXFSZ, SIG_IGN);
    AudioTrackWriter writer(path, monoInt16, 5ms);
    // Atomic, as the test polls it while the writer is running and may call the handler.
    std::atomic<int> failures{0};
    writer.setFailureHandler([&](AudioTrackWriter::Failure failure) {
        EXPECT_EQ(failure, AudioTrackWriter::Failure::writeFailed);
        ++failures;
    });
    writer.start();
    // Taken once the start has written the header and before any audio, so the growth from here on
    // is sample data: 8192 frames add 16384 bytes.
    const qint64 header = QFileInfo(path).size();
    // Whole chunks, so each reaches the drain at once.
    const auto first = counterPattern(0, 8192);
    writer.append(first.data(), 8192, 1);
    const auto size = [&] { return QFileInfo(path).size(); };
    // Polls for at least 2 s before giving up. The audio has to be in the file before the limit is
    // set, or the limit would hit this part as well.
    for (int i = 0; i < 400 && size() < header + 2 * 8192; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(size(), header + 2 * 8192);

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Only the soft limit is lowered, which an unprivileged process may raise again. At the file's
    // present size, the next write that would make it longer fails.
    limited.rlim_cur = rlim_t(QFileInfo(path).size());
    setrlimit(RLIMIT_FSIZE, &limited);
    const auto lost = counterPattern(8192, 4096);
    writer.append(lost.data(), 4096, 2);
    for (int i = 0; i < 400 && failures == 0; ++i)
        std::this_thread::sleep_for(5ms);
    // Lifted before the later appends, so that their loss is due to the ended track and not to the
    // limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(failures, 1);

    const auto later = counterPattern(12288, 1200);
    writer.append(later.data(), 1200, 3);
    writer.appendSilence(500, 4);
    const TrackInfo info = writer.stop();
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(info.didFailWrite);
    // Unlike overflow, frames lost to a failed write are not part of the total: the file ends
    // after the first 8192.
    EXPECT_EQ(info.totalFrames, 8192u);
    // The chunk that failed and both later appends, silence included: 5796 frames.
    EXPECT_EQ(info.framesLostToWriteFailures, 4096u + 1200u + 500u);
    EXPECT_TRUE(readShorts(path) == first);
}

// The track is always a new file of its own: whatever is at its name (a file, or a link leading
// out of the folder, even nowhere) is left as it is and the start fails.
TEST_F(AudioTrackWriterTest, NothingAtTheNameIsOpenedOrWrittenThrough)
{
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("target.caf"));
    struct Case {
        const char *name;
        bool plantTarget;
    };
    for (const Case row : {Case{"a link leading nowhere", false}, Case{"a link to a file", true}, Case{"a file", false}}) {
        SCOPED_TRACE(row.name);
        // Rows share both names, so each clears what the last one left. Removing a link takes away
        // the link itself, not its target.
        QFile::remove(path);
        QFile::remove(target);
        if (row.plantTarget) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("theirs");
        }
        // Compared as a string, since comparing the name's pointer would not look at its text.
        if (std::string(row.name) == "a file") {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("mine");
        } else {
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
        }
        AudioTrackWriter writer(path, monoInt16, never);
        EXPECT_THROW(writer.start(), RecordingError);
        // Creating a file through a dangling link would make its target appear, so in that row the
        // target must still be missing.
        EXPECT_EQ(QFileInfo::exists(target), row.plantTarget) << "created through the link";
        // Asks about the name itself without following it. Only the plain file's row goes in here,
        // to check that its content was neither truncated nor replaced.
        if (!QFileInfo(path).isSymLink()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("mine"));
        }
        if (row.plantTarget) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("theirs"));
        }
    }
}
