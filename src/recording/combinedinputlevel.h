#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace quendel {

/// Combines the levels the two captures report, each on its own thread, into the one level the
/// recording shows: on every 4th report (both sources counted together) the louder of the two
/// latest levels, clamped to 0…1, goes to the handler, outside the lock.
class CombinedInputLevel {
public:
    using Handler = std::function<void(float)>;

    explicit CombinedInputLevel(Handler handler)
        : m_handler(std::move(handler))
    {
    }

    /// Forgets the latest levels and the count, for a new recording.
    void reset();
    /// One report from the microphone, the system audio, or both.
    void report(std::optional<float> microphone, std::optional<float> system);
    /// Tells the handler, if any, that the input is silent now.
    void publishSilence() const;

private:
    const Handler m_handler;
    std::mutex m_lock;
    float m_microphone = 0.0f;
    float m_system = 0.0f;
    std::uint32_t m_counter = 0;
};

} // namespace quendel
