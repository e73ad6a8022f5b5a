// The test sound server's null sinks start out with a latency of about two seconds and only
// settle once their keep-alive streams run; captures before that get their audio late. Every
// capture test waits for both monitors to deliver audio promptly first.

#include "audiofixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace quendel::test;
using namespace std::chrono_literals;

class SoundServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (monitorDeliversPromptly("speakers.monitor") && monitorDeliversPromptly("micsink.monitor"))
                return;
            std::this_thread::sleep_for(200ms);
        }
        FAIL() << "the test sound server did not settle";
    }
};

const auto *environment = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

} // namespace
