// The test sound server's null sinks start out with a latency of about two seconds and only
// settle once their keep-alive streams run; captures before that get their audio late. Every
// capture test waits for both monitors to deliver audio promptly first.

#include "recording/pulsecapturestream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace quendel;
using namespace std::chrono_literals;

class FrameCounter : public PulseCaptureStream::Receiver {
public:
    void receive(const void *, std::uint32_t frameCount, std::uint64_t) override { frames += frameCount; }
    void receiveSilence(std::uint32_t frameCount, std::uint64_t) override { frames += frameCount; }
    std::atomic<std::uint64_t> frames{0};
};

bool deliversPromptly(const char *source)
{
    PulseCaptureStream::Options options;
    options.streamName = "Test probe";
    options.restoreId = "test-probe";
    options.format = TrackAudioFormat{48000.0, 1, TrackAudioFormat::Sample::Float32};
    options.source = PulseCaptureStream::Source::Named;
    options.sourceName = source;
    PulseCaptureStream stream(options);
    FrameCounter counter;
    try {
        stream.start(&counter);
    } catch (const std::exception &) {
        return false;
    }
    std::this_thread::sleep_for(300ms);
    const std::uint64_t frames = counter.frames;
    stream.stop();
    return frames > 48000 * 250 / 1000;
}

class SoundServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (deliversPromptly("speakers.monitor") && deliversPromptly("micsink.monitor"))
                return;
            std::this_thread::sleep_for(200ms);
        }
        FAIL() << "the test sound server did not settle";
    }
};

const auto *environment = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

} // namespace
