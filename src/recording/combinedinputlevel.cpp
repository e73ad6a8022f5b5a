#include "recording/combinedinputlevel.h"

#include <algorithm>

namespace quendel {

void CombinedInputLevel::reset()
{
    std::lock_guard guard(m_lock);
    m_microphone = 0.0f;
    m_system = 0.0f;
    m_counter = 0;
}

void CombinedInputLevel::report(std::optional<float> microphone, std::optional<float> system)
{
    std::uint32_t count = 0;
    float loudest = 0.0f;
    {
        std::lock_guard guard(m_lock);
        if (microphone)
            m_microphone = *microphone;
        if (system)
            m_system = *system;
        count = ++m_counter;
        loudest = std::max(m_microphone, m_system);
    }
    if (count % 4 != 0 || !m_handler)
        return;
    m_handler(loudest > 0.0f ? std::min(loudest, 1.0f) : 0.0f);
}

void CombinedInputLevel::publishSilence() const
{
    if (m_handler)
        m_handler(0.0f);
}

} // namespace quendel
